// The action manager's phrase table: the headings and messages of the run and the readme,
// in English, Russian, French and German. Phrases 11 to 14 are the maker's social-network
// pages, the same in every language.
#include <string>
#include <vector>

#include "engine/action_manager.h"

namespace varnel::engine {

// The table is built once, on the first call, as a function-local static and lives as long as the
// program, so callers may keep the returned reference. Phrases are looked up by position, not by
// the number before "=". The blocks run EN, RU, FR, DE, and phrase n is the n-th line under its
// header. The run's error messages take phrases 6 to 9 by index, with the caption first. Phrases
// 10 to 14 end in a space and Russian phrase 9 begins with one, because the text after "=" is used
// unchanged.
const std::vector<std::string>& manager_phrase_table() {
  static const std::vector<std::string> table = {
      "[EN]",
      "1=Installation instructions:",
      "2=Author:",
      "3=author`s site:",
      "4=Was added to the site by user:",
      "5=This modification was downloaded from Torlane website",
      "6=Installation error!",
      "7=Installation cannot be continued.",
      "8=Error creating uninstalling file!",
      "9=Error code -",
      "10=Follow us in social networks! ",
      "11=https://vk.com/torlane ",
      "12=https://twitter.com/torlane ",
      "13=https://www.facebook.com/torlane ",
      "14=https://www.youtube.com/torlane ",
      "[RU]",
      "1=Инструкция по установке:",
      "2=Автор: ",
      "3=Сайт автора: ",
      "4=На сайт добавил пользователь: ",
      "5=Эта модификация была скачена с сайта Torlane",
      "6=Ошибка установки!",
      "7=Невозможно продолжить установку.",
      "8=Ошибка создания файла деинсталляции!",
      "9= Код ошибки -",
      "10=Присоединяйтесь к нам в социальных сетях! ",
      "11=https://vk.com/torlane ",
      "12=https://twitter.com/torlane ",
      "13=https://www.facebook.com/torlane ",
      "14=https://www.youtube.com/torlane ",
      "[FR]",
      "1=Guide d’installation:",
      "2=Auteur:",
      "3=Site de l’auteur:",
      "4=Ajoute sur le site par l’utilisateur:",
      "5=Cette modification a ete telewchar_tge depuis le site Torlane",
      "6=Installation Error!",
      "7=",
      "8=",
      "9=",
      "[DE]",
      "1=Installation Anleitung:",
      "2=Der Autor:",
      "3=Seite des Autors:",
      "4=Auf der Site vom Benutzer hinzugefuegt wurde:",
      "5=Diese Modifikation wurde von der Website Torlane heruntergeladen",
      "6=Installation Error!",
      "7=Setup kann nicht fortgesetzt werden.",
      "8=Fehler beim Schreiben der Uninstall Datei!",
      "9=Fehlercode-",
      "10=Folgen Sie uns in den sozialen Netzwerken! ",
      "11=https://vk.com/torlane ",
      "12=https://twitter.com/torlane ",
      "13=https://www.facebook.com/torlane ",
      "14=https://www.youtube.com/torlane ",
  };
  // Every call returns this same vector, and its contents never change after it is built.
  return table;
}

}  // namespace varnel::engine
