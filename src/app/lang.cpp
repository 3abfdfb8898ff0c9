/*
 * Keeps languages and their manager linked both ways. A language registers through wLangManager
 * and unregisters when destroyed, and a manager that goes first clears each language's back
 * pointer.
 */
#include "app/lang.h"

#include <algorithm>

#include "base/text.h"
#include "engine/lang_source.h"

namespace varnel::app {

TkxLang::~TkxLang() { wLangManager(nullptr); }

void TkxLang::wLangManager(TkxLangManager* manager) {
  // Setting the same manager again does nothing, so a language is never registered twice.
  if (manager == manager_) return;
  if (manager_) manager_->Unregister(*this);
  manager_ = manager;
  if (manager_) manager_->Register(*this);
}

TkxLangManager::~TkxLangManager() {
  // Without this, a language destroyed later would call Unregister on a freed manager.
  for (const Registered& registered : languages_) registered.language->manager_ = nullptr;
}

// The code is copied now; changing LangName later does not change what Find matches.
void TkxLangManager::Register(TkxLang& language) { languages_.push_back(Registered{language.LangName, &language}); }

void TkxLangManager::Unregister(TkxLang& language) {
  std::erase_if(languages_, [&](const Registered& registered) { return registered.language == &language; });
  // Removing the current language leaves no language current.
  if (current_ != &language) return;
  current_ = nullptr;
  default_language_.clear();
}

TkxLang* TkxLangManager::Find(std::string_view code) const {
  const auto found = std::find_if(languages_.begin(), languages_.end(), [&](const Registered& registered) {
    return base::equal_ignoring_case(registered.code, code);
  });
  return found == languages_.end() ? nullptr : found->language;
}

bool TkxLangManager::ChangeLanguage(std::string_view code) {
  TkxLang* language = Find(code);
  if (!language) return false;
  current_ = language;
  default_language_ = language->LangName;
  if (OnLangChange) OnLangChange(*this, std::string(code));
  return true;
}

std::string TkxLangManager::rLng(int position) const {
  if (!current_ || position < 0) return {};
  const std::vector<std::string>& lines = current_->LanguageList;
  if (static_cast<size_t>(position) >= lines.size()) return {};
  // "12=Hello" gives "Hello", and "a=b=c" gives "c".
  const std::string& line = lines[static_cast<size_t>(position)];
  // Without any "=" the whole line is the text (npos + 1 wraps to 0).
  return engine::expand_line_feeds(std::string_view(line).substr(line.rfind('=') + 1));
}

void TkxLangManager::wDefaultLanguage(std::string_view code) {
  if (!ChangeLanguage(code)) default_language_.clear();
}

std::string TkxLangManager::LangPicture() const { return current_ ? current_->LangImage : std::string(); }

}  // namespace varnel::app
