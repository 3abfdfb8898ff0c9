// The phrase tables of the copy and delete actions. Phrase n is the n-th line after its
// language's header; the numbers before "=" are for the reader only.
#include "actions/copy_action.h"
#include "actions/delete_action.h"

namespace varnel::actions {

// Returns the copy action's phrases as one flat list: a "[en]", "[ru]", "[fr]" or "[de]" header
// line followed by that language's eleven numbered lines. Adjacent string literals join into a
// single element, so a phrase split over several source lines is still one line of the table and
// counts as one phrase.
const std::vector<std::string>& copy_phrase_table() {
  // A function-local static is built on the first call, once even when first calls run at the same
  // time, and lives until the program ends, so the reference returned stays valid for every
  // caller. Position decides meaning: adding a line to a section, or taking one out, moves every
  // later phrase of that language to another number while its "n=" label stays as written.
  static const std::vector<std::string> table = {
      "[en]",
      "1=All contents of the folder \"Copy into the folder\" copy into the game folder confirming the replacement. "
      "If You wish to be able to remove a modification, make sure You save original copies of the replaced files "
      "safely.",
      "2=Copy into the folder",
      "3=Copying files to the game folder:",
      "4=Out of disk space!",
      "5=Error!",
      "6=One of the files is locked by another process!",
      "7=Error code -",
      "8=Original of the replaceable file cannot be saved!",
      "9=Out of disk space!",
      "10=Copying cannot be completed!",
      "11=The previous actions will be rolled back",
      "[ru]",
      "1=Всё содержимое папки \"Скопировать в папку\" скопируйте в папку игры с подтверждением замены. "
      "Если Вы хотите иметь возможность удалить модификацию, сохраните оригиналы заменяемых файлов в надёжном месте.",
      "2=Скопировать в папку",
      "3=Копирование файлов в папку игры:",
      "4=Недостаточно места на диске!",
      "5=Ошибка!",
      "6=Один из файлов занят другим процессом!",
      "7=Код ошибки -",
      "8=Невозможно сохранить оригинал заменяемого файла!",
      "9=Недостаточно места на диске!",
      "10=Невозможно завершить копирование!",
      "11=Предыдущие действия будут отменены",
      "[fr]",
      "1=Copiez tout le contenu du dossier \"Copier dans le dossier\" dans le dossier du jeu en confirmant le "
      "remplacement. Pour pouvoir supprimer la modification, gardez des copies des fichiers remplaces.",
      "2=Copier dans le dossier",
      "3=Copie des fichiers dans le dossier du jeu:",
      "4=",
      "5=Erreur!",
      "6=",
      "7=",
      "8=",
      "9=",
      "10=",
      "11=",
      "[de]",
      "1=Kopieren Sie den gesamten Inhalt des Ordners \"In den Ordner kopieren\" in den Spielordner und bestaetigen "
      "Sie das Ersetzen. Wenn Sie die Modifikation wieder entfernen moechten, bewahren Sie Kopien der ersetzten "
      "Originaldateien sicher auf.",
      "2=In den Ordner kopieren",
      "3=Kopieren der Dateien in den Spielordner:",
      "4=Nicht genug Speicherplatz!",
      "5=Fehler!",
      "6=Eine der Dateien wird von einem anderen Prozess verwendet!",
      "7=Fehlercode -",
      "8=Das Original der ersetzten Datei kann nicht gespeichert werden!",
      "9=Nicht genug Speicherplatz!",
      "10=Kopieren kann nicht abgeschlossen werden!",
      "11=Die vorherigen Aktionen werden rueckgaengig gemacht",
  };
  // Phrases 4 and 9 hold the same text in English, Russian and German, yet they stay two lines, so
  // each number keeps its own place.
  return table;
}

// Returns the delete action's phrases in the same layout, with ten numbered lines under each of
// "[en]", "[ru]" and "[de]". The numbering is its own: phrase 5 is the error caption in both
// tables, but "locked by another process" is 7 here and 6 in the copy table, so a number means
// something only together with the table it indexes.
const std::vector<std::string>& delete_phrase_table() {
  // Built once on first use like the copy table; each section keeps the same ten phrases in the
  // same order, since phrase n is the n-th line after whichever language header is chosen.
  static const std::vector<std::string> table = {
      "[en]",
      "1=Remove the following files from the game folder:",
      "2=Attention! If you want to be able to delete the modification, do not forget to store copies of deleted "
      "files in a safe place.",
      "3=Deleting files",
      "4=Unable to complete the deletion!",
      "5=Error!",
      "6=The previous actions will be rolled back.",
      "7=One of the files is locked by another process!",
      "8=Error code -",
      "9=Original of the replaceable file cannot be saved!",
      "10=Out of disk space!",
      "[ru]",
      "1=Удалите следующие файлы из папки игры:",
      "2=Внимание! Если Вы хотите иметь возможность удалить модификацию, не забудьте сохранить копии удаляемых "
      "файлов в надёжном месте.",
      "3=Удаление файлов",
      "4=Невозможно завершить удаление!",
      "5=Ошибка!",
      "6=Предыдущие действия будут отменены.",
      "7=Один из файлов занят другим процессом!",
      "8=Код ошибки -",
      "9=Невозможно сохранить оригинал заменяемого файла!",
      "10=Недостаточно места на диске!",
      "[de]",
      "1=Entfernen Sie folgende Dateien aus dem Spielordner:",
      "2=Achtung! Wenn Sie die Modifikation wieder entfernen moechten, bewahren Sie Kopien der geloeschten Dateien "
      "sicher auf.",
      "3=Dateien loeschen",
      "4=Das Loeschen kann nicht abgeschlossen werden!",
      "5=Fehler!",
      "6=Die vorherigen Aktionen werden rueckgaengig gemacht.",
      "7=Eine der Dateien wird von einem anderen Prozess verwendet!",
      "8=Fehlercode -",
      "9=Das Original der ersetzten Datei kann nicht gespeichert werden!",
      "10=Nicht genug Speicherplatz!",
  };
  return table;
}

}  // namespace varnel::actions
