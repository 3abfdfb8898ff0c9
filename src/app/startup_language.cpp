#include "app/startup_language.h"

namespace varnel::app {

bool ChooseStartLanguage(TkxLangManager& languages, std::string_view saved, const ShowLanguagePicker& show_picker,
                         installed::ModRecords& records) {
  if (!saved.empty() && languages.ChangeLanguage(saved)) return false;
  show_picker(saved.empty() ? PickerOwner::kNone : PickerOwner::kMainWindow);
  SaveCurrentLanguage(languages, records);
  return true;
}

void SaveCurrentLanguage(const TkxLangManager& languages, installed::ModRecords& records) {
  // Settings fail silently towards the user; the next start simply asks again.
  if (const TkxLang* current = languages.rCurrent()) (void)records.SaveLang(current->LangName);
}

}  // namespace varnel::app
