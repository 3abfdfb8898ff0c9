// The main window's phrase tables. Texts are kept exactly as the users of each language have
// always seen them, odd spacing and spelling included: phrase 4 ends in an ellipsis character
// in English and German but in three full stops in Russian, Russian phrase 8 has two spaces
// before "в", German phrase 4 has no-break spaces around "Mod", German phrase 17 starts with
// a space, and German phrase 25 is the Russian one.
#include "app/main_phrases.h"

#include <vector>

namespace varnel::app {

namespace {

// Russian table: 29 lines, phrases 1 to 29 in order, each written as its number, an equals sign
// and the text, so the line at position n - 1 is phrase n.
std::vector<std::string> russian_phrases() {
  return {
      "1=Выберите папку с установленной игрой:",
      "2=ручная",
      "3=автоматическая",
      "4=Пожалуйста подождите, идет установка...",
      "5=завершить",
      "6=Установить наш тулбар",
      "7=(подробнее)",
      "8=Добавить Torlane  в Избранное",
      "9=Поместить ярлык Torlane на рабочий стол",
      "10=Установка успешно завершена! Удачной игры!",
      "11=Установка не удалась!",
      "12=установить",
      "13=Выход",
      "14=обзор",
      "15=Запомнить",
      "16=Тип установки",
      "17=Данная модификация не проверена модераторами сайта Torlane. Безопасность и работоспособность модификации не гарантируется!",
      "18=Нажмите, чтобы сменить язык",
      "19=удалить",
      "20=Удаление успешно завершено! Удачной игры!",
      "21=Удаление не удалось!",
      "22=Выбранная папка не содержит игру GTA San Andreas!",
      "23=Внимание! Для установки модификации необходимо завершить игру!",
      "24=Внимание! Для удаления модификации необходимо завершить игру!",
      "25=Откат предыдущих действий...",
      "26=Внимание!",
      "27=Выберите папку для ручной установки",
      "28=Для установки тулбара необходимо соединение с интернетом...",
      "29=Ошибка!",
  };
}

// English table in the same numbered layout and order as the Russian one, so one position gives
// the same phrase in every language.
std::vector<std::string> english_phrases() {
  return {
      "1=Select folder with the installed game:",
      "2=manual",
      "3=automatic",
      "4=Installing, please wait\u2026",
      "5=Finish",
      "6=Install our toolbar",
      "7=(more info)",
      "8=Add Torlane to Favorites",
      "9=Place a Torlane shortcut on the desktop",
      "10=Installation successfully completed! Enjoy the game!",
      "11=Installation failed!",
      "12=Install",
      "13=Exit",
      "14=Browse",
      "15=Remember",
      "16=Type of installation",
      "17=This modification is not checked by Torlane moderators. Usability and safety of the modification cannot be guaranteed!",
      "18=Click to change the language",
      "19=remove",
      "20=Removal successfully completed! Enjoy the game!",
      "21=Uninstalling failed!",
      "22=The selected folder does not contain GTA San Andreas!",
      "23=Attention! To install the modification You should finish the game!",
      "24=Attention! To delete the modification You should finish the game!",
      "25=The previous actions will be rolled back...",
      "26=Attention!",
      "27=Select a folder for the manual installation",
      "28=To install the toolbar active Internet connection is required...",
      "29=Error!",
  };
}

// German table, same layout and order as the other two; its 29 lines keep every position in step
// with them.
std::vector<std::string> german_phrases() {
  return {
      "1=Waehlen Sie den Ordner mit dem installierten Spiel:",
      "2=Manuell",
      "3=Automatisch",
      "4=Bitte warten Sie, der\u00A0Mod\u00A0wird installiert\u2026",
      "5=Beenden",
      "6=Unser toolbar installieren",
      "7=(mehr Infos)",
      "8=Torlane zu Favoriten hinzufuegen",
      "9=Torlane Verknuepfung auf dem desktop setzen",
      "10=Installation erfolgreich abgeschlossen! Geniessen Sie das Spiel!",
      "11=Die Installation ist fehlgeschlagen!",
      "12=Installieren",
      "13=Exit",
      "14=browsen",
      "15=Merken?",
      "16=Art der Installation",
      "17= Diese Modifikation ist nicht von Moderatoren der Website Torlane durchgepruft. Sicherheit und Leistungsfahigkeit der Modifikationen kann nicht garantiert werden!",
      "18=Klicken Sie auf die Sprache zu aendern",
      "19=entfernen",
      "20=Entfernung erfolgreich abgeschlossen! Geniessen Sie das Speil!",
      "21=Entfernen ist fehlgeschlagen!",
      "22=Der ausgewaehlte Ordner enthaelt kein GTA San Andreas!",
      "23=Hinweis: Um die Modifikation zu installieren beenden Sie das Spiel!",
      "24=Hinweis: Um die Modifikation zu loschen beenden Sie das Spiel!",
      "25=Откат предыдущих действий...",
      "26=Hinweis!",
      "27=Waehlen Sie einen Ordner fuer die manuelle Installation",
      "28=Um die Toolbar zu installieren, brauchen Sie eine aktive Internetverbindung",
      "29=Error!",
  };
}

// Fills one language's four fields by moving the arguments in; each call receives fresh
// temporaries, so nothing is shared between languages.
void describe(TkxLang& language, std::string code, std::string label, std::string flag,
              std::vector<std::string> phrases) {
  // The code, such as "RU", becomes LangName, which the picker records for each of its rows.
  language.LangName = std::move(code);
  language.LangLabel = std::move(label);
  // LangImage takes the skin picture name of the flag, such as "flag_ru".
  language.LangImage = std::move(flag);
  // The whole table becomes the language's list; position n - 1 of it answers phrase n.
  language.LanguageList = std::move(phrases);
}

}  // namespace

// Converts the enum to its number and subtracts one, then reads that position of the current
// language. For example kExit is 13, so position 12 is read, which in English is the line
// "13=Exit"; what rLng returns for a position it lacks is up to the manager.
std::string phrase(const TkxLangManager& languages, MainPhrase number) {
  return languages.rLng(static_cast<int>(number) - 1);
}

// Describes all four languages first, then hands the manager to Russian, English and German only,
// one after another; French is described but never given the manager.
MainLanguages::MainLanguages(TkxLangManager& manager) {
  describe(LangRUS, "RU", "Русский", "flag_ru", russian_phrases());
  describe(LangENG, "EN", "English", "flag_en", english_phrases());
  describe(LangDE, "DE", "Deutsch", "flag_de", german_phrases());
  // French gets its code and label but no flag name and an empty table.
  describe(LangFR, "FR", "Française", "", {});
  // The order of these three calls is the order the languages register in, and so the picker's row
  // order.
  LangRUS.wLangManager(&manager);
  LangENG.wLangManager(&manager);
  LangDE.wLangManager(&manager);
}

}  // namespace varnel::app
