#pragma once
// The interface languages of the installer's windows. A TkxLang is one language: its code,
// its name and flag in the language picker, and its numbered phrases. A TkxLangManager knows
// the languages registered with it, in registration order (the picker's order), which one
// is current, and answers phrase look-ups in it. Codes are compared without regard to
// letter case.
//
// Neither knows any window: the flag is the name of a skin picture, which the picker draws.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::app {

class TkxLangManager;

class TkxLang {
 public:
  TkxLang() = default;
  // Leaves the manager it is registered with.
  ~TkxLang();
  TkxLang(const TkxLang&) = delete;
  TkxLang& operator=(const TkxLang&) = delete;

  std::string LangName;   // the code, "RU"
  std::string LangLabel;  // the name shown in the picker, "Русский"
  std::string LangImage;  // the skin picture of the flag, "flag_ru"
  // One line per phrase, in phrase order: the number, "=", the text.
  std::vector<std::string> LanguageList;

  TkxLangManager* rLangManager() const { return manager_; }
  // Registers this language with `manager` under its LangName of this moment (and leaves
  // the manager it was registered with before); nullptr only leaves.
  void wLangManager(TkxLangManager* manager);

 private:
  friend class TkxLangManager;
  TkxLangManager* manager_ = nullptr;
};

class TkxLangManager {
 public:
  struct Registered {
    std::string code;
    TkxLang* language;
  };

  TkxLangManager() = default;
  // The languages registered here are left without a manager.
  ~TkxLangManager();
  TkxLangManager(const TkxLangManager&) = delete;
  TkxLangManager& operator=(const TkxLangManager&) = delete;

  // In registration order.
  const std::vector<Registered>& rLanguages() const { return languages_; }
  // The registered language of that code; nullptr when none is.
  TkxLang* Find(std::string_view code) const;
  // The current language; nullptr until the first successful change.
  TkxLang* rCurrent() const { return current_; }

  // False when no language of that code is registered (then nothing changes). Otherwise the
  // language becomes current, DefaultLanguage its LangName, and OnLangChange is raised with
  // `code` as it was passed.
  bool ChangeLanguage(std::string_view code);

  // The text of the current language's line at `position` (from 0): what follows the line's
  // last "=", with every backslash followed by "n" turned into a line feed. Empty past the
  // last line, and while no language is current.
  std::string rLng(int position) const;

  const std::string& rDefaultLanguage() const { return default_language_; }
  // A registered code changes the language as ChangeLanguage does; any other code clears
  // DefaultLanguage and leaves the current language as it is.
  void wDefaultLanguage(std::string_view code);

  // The current language's flag picture; empty while no language is current.
  std::string LangPicture() const;

  // Raised after every successful change, with the code that was asked for.
  std::function<void(TkxLangManager& sender, const std::string& language)> OnLangChange;

 private:
  friend class TkxLang;
  void Register(TkxLang& language);
  void Unregister(TkxLang& language);

  std::vector<Registered> languages_;
  TkxLang* current_ = nullptr;
  std::string default_language_;
};

}  // namespace varnel::app
