// The phrase table of the Vice City and GTA IV archive installs. Phrase n is the n-th line
// after its language's header; the numbers before "=" are for the reader only. Phrase 6 is
// a folder name; phrase 15 is shown when an archive cannot be decrypted or opened.
#include "actions/gta_archive_vc_iv.h"

namespace varnel::actions {

const std::vector<std::string>& gta_archive_vc_iv_phrase_table() {
  static const std::vector<std::string> table = {
      "[en]",
      "1=Import the files from the folder \"Import into IMG\" into the game's archives with an archive tool",
      "2=file(s)",
      "3=into the archive",
      "4=Archive tools for the game are listed on the mod's page.",
      "5=An encrypted archive has to be decrypted by the tool before the import.",
      "6=Import into IMG",
      "7=Importing files into the game archive:",
      "8=Error!",
      "9=One of the files is locked by another process!",
      "10=Error code -",
      "11=Unable to save the original of the replaced file from the archive!",
      "12=Unable to complete import in the game archive!",
      "13=The previous actions will be rolled back",
      "14=[Game folder]",
      "15=The game archive cannot be decrypted or opened!",
      "16=Out of disk space!",
      "[ru]",
      "1=Импортируйте файлы из папки \"Импортировать в IMG\" в архивы игры программой для работы с архивами",
      "2=файл(ы)",
      "3=в архив",
      "4=Программы для работы с архивами игры перечислены на странице мода.",
      "5=Зашифрованный архив нужно расшифровать этой программой перед импортом.",
      "6=Импортировать в IMG",
      "7=Импорт файлов в архив игры:",
      "8=Ошибка!",
      "9=Один из файлов занят другим процессом!",
      "10=Код ошибки -",
      "11=Невозможно сохранить оригинал заменяемого файла из архива!",
      "12=Невозможно завершить импорт в архив игры!",
      "13=Предыдущие действия будут отменены",
      "14=[Папка игры]",
      "15=Архив игры невозможно расшифровать или открыть!",
      "16=Недостаточно места на диске!",
  };
  return table;
}

}  // namespace varnel::actions
