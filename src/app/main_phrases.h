#pragma once
// The languages of the main window and the numbers of the phrases it shows.
#include <string>

#include "app/lang.h"

namespace varnel::app {

// Phrase numbers of the main window's tables (phrases 4 and 25 are in the tables but shown
// nowhere).
enum class MainPhrase {
  kSelectFolder = 1,         // folder prompt of an automatic install; folder picker title
  kManual = 2,               // install type item 1
  kAutomatic = 3,            // install type item 0
  kFinish = 5,               // install button on the finish page
  kToolbarOffer = 6,
  kToolbarMoreInfo = 7,
  kFavoriteOffer = 8,
  kShortcutOffer = 9,
  kInstallSucceeded = 10,
  kInstallFailed = 11,
  kInstall = 12,             // install button of an installer
  kExit = 13,
  kBrowse = 14,
  kRemember = 15,
  kInstallType = 16,
  kModerationWarning = 17,
  kLanguageHint = 18,        // hint of the language button
  kRemove = 19,              // install button of an uninstaller
  kRemovalSucceeded = 20,
  kRemovalFailed = 21,
  kNoGameInFolder = 22,
  kFinishGameToInstall = 23,
  kFinishGameToRemove = 24,
  kAttention = 26,           // warning title, shown upper-cased
  kSelectManualFolder = 27,  // folder prompt of a manual install; folder picker title
  kToolbarNeedsInternet = 28,
  kError = 29,
};

// Phrase `number` of the current language (phrase n is the line at position n - 1).
std::string phrase(const TkxLangManager& languages, MainPhrase number);

// The main window's languages. Russian, English and German register with the manager in
// this order, which is the picker's order; French is never registered, so it can never be
// chosen, and its phrases are left out.
struct MainLanguages {
  explicit MainLanguages(TkxLangManager& manager);

  TkxLang LangRUS;
  TkxLang LangENG;
  TkxLang LangDE;
  TkxLang LangFR;
};

}  // namespace varnel::app
