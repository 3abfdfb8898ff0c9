#pragma once
// Sets the process-wide ANSI code page for one test and puts the previous one back.
#include "base/text.h"

namespace varnel::inifiles {

class CodePageGuard {
 public:
  explicit CodePageGuard(base::CodePage page) : previous_(base::ansi_code_page()) { base::set_ansi_code_page(page); }
  ~CodePageGuard() { base::set_ansi_code_page(previous_); }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;

 private:
  base::CodePage previous_;
};

}  // namespace varnel::inifiles
