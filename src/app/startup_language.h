#pragma once
// The interface language at start-up and after the language button: the saved choice when
// it names a registered language, else the user's choice in the language picker, which is
// then saved for the next start.
#include <functional>
#include <string_view>

#include "app/lang.h"
#include "installed/mod_records.h"

namespace varnel::app {

// Whom the picker belongs to: none when no language was saved (the main window is not up
// yet), the main window when a saved language turned out unusable.
enum class PickerOwner { kNone, kMainWindow };

// Shows the language picker modally; the picker changes the language itself. Closed
// without a choice, the current language stays.
using ShowLanguagePicker = std::function<void(PickerOwner owner)>;

// Called once a language is current (Russian, from the window's creation). `saved` is the
// saved Language value. Shows the picker when it is empty or not registered, and then saves
// the current language; answers whether the picker was shown.
bool ChooseStartLanguage(TkxLangManager& languages, std::string_view saved, const ShowLanguagePicker& show_picker,
                         installed::ModRecords& records);

// Saves the current language's code (after the language button's picker); nothing while no
// language is current.
void SaveCurrentLanguage(const TkxLangManager& languages, installed::ModRecords& records);

}  // namespace varnel::app
