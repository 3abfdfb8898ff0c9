#pragma once
// COM for the calling thread while objects of the shell or the imaging component are in
// use; a thread that chose its apartment already is left as it was.
#include <objbase.h>

namespace varnel::platform::win32 {

struct ComScope {
  ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  HRESULT result;
};

}  // namespace varnel::platform::win32
