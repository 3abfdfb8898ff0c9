// The phrase table of the San Andreas archive install. Phrase n is the n-th line after its
// language's header; the numbers before "=" are for the reader only. Phrase 6 is a folder
// name, phrase 18 the text after the Skin Selector link.
#include "actions/gta_install_sa.h"

namespace varnel::actions {

// Adjacent string literals join into one element, so a phrase split over two source lines stays
// one entry and the numbering holds. Each language takes 19 elements, its header and phrases 1 to
// 18, for 57 in all. English phrase 3 is element 3, the Russian header is element 19, and German
// phrase 18 is element 56. Phrase 18 is empty in English and Russian, where the sentence ends at
// the link; the German verb comes after it.
const std::vector<std::string>& gta_install_sa_phrase_table() {
  // The function-local static is built once, on the first call, and the language guarantees that
  // this start-up is safe when threads race. Later calls build nothing and return the same vector.
  static const std::vector<std::string> table = {
      "[en]",
      "1=Import files from the folder  \"Import into IMG\" with the program IMGTool 2.0 or Crazy IMG Editor",
      "2=file(s)",
      "3=into the archive",
      "4=You can download IMGTool 2.0 here: https://www.torlane.com/gta-san-andreas/gta-sa-programms/829-imgtool-20.html",
      "5=Crazy IMG Editor here:  "
      "https://www.torlane.com/gta-san-andreas/gta-sa-programms/828-gta-san-andreas-crazy-img-editor.html",
      "6=Import into IMG",
      "7=Importing files into the game archive:",
      "8=Error!",
      "9=One of the files is locked by another process!",
      "10=Error code -",
      "11=Unable to save the original of the replaceable file into the IMG archive!",
      "12=Unable to complete import in IMG archive!",
      "13=The previous actions will be rolled back",
      "14=[Game folder]",
      "15=You have not installed",
      "16=Skin Selector",
      "17=https://www.torlane.com/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html",
      "18=",
      "[ru]",
      "1=Импортируйте файлы из папки  \"Импортировать в IMG\" программой IMGTool 2.0 или Crazy IMG Editor",
      "2=файл(ы)",
      "3=в архив",
      "4=Скачать IMGTool 2.0 можно здесь: "
      "https://www.torlane.com/gta-san-andreas/gta-sa-programms/829-imgtool-20.html",
      "5=Crazy IMG Editor здесь:  "
      "https://www.torlane.com/gta-san-andreas/gta-sa-programms/828-gta-san-andreas-crazy-img-editor.html",
      "6=Импортировать в IMG",
      "7=Импорт файлов в архив игры:",
      "8=Ошибка!",
      "9=Один из файлов занят другим процессом!",
      "10=Код ошибки -",
      "11=Невозможно сохранить оригинал заменяемого файла из архива IMG!",
      "12=Невозможно завершить импорт в архив IMG!",
      "13=Предыдущие действия будут отменены",
      "14=[Папка игры]",
      "15=У вас не установлен",
      "16=Skin Selector",
      "17=https://www.torlane.com/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html",
      "18=",
      "[de]",
      "1=Importieren Sie die Dateien aus dem Ordner  \"In IMG importieren\" mit dem Programm IMGTool 2.0 oder Crazy "
      "IMG Editor",
      "2=Datei(en)",
      "3=in das Archiv",
      "4=IMGTool 2.0 koennen Sie hier herunterladen: "
      "https://www.torlane.com/gta-san-andreas/gta-sa-programms/829-imgtool-20.html",
      "5=Crazy IMG Editor hier:  "
      "https://www.torlane.com/gta-san-andreas/gta-sa-programms/828-gta-san-andreas-crazy-img-editor.html",
      "6=In IMG importieren",
      "7=Importieren der Dateien in das Spielarchiv:",
      "8=Fehler!",
      "9=Eine der Dateien wird von einem anderen Prozess verwendet!",
      "10=Fehlercode -",
      "11=Das Original der ersetzten Datei im IMG-Archiv kann nicht gespeichert werden!",
      "12=Der Import in das IMG-Archiv kann nicht abgeschlossen werden!",
      "13=Die vorherigen Aktionen werden rueckgaengig gemacht",
      "14=[Spielordner]",
      "15=Sie haben nicht den",
      "16=Skin Selektor",
      "17=https://www.torlane.com/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html",
      "18=installiert",
  };
  // The reference stays valid for the rest of the program, so callers may keep it.
  return table;
}

}  // namespace varnel::actions
