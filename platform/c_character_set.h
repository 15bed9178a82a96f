// The character set a third-party library's multibyte conversions see. A
// library that decodes 8-bit names with the C runtime's conversions gives
// different names under different host locales; inside this scope the
// calling thread uses the plain C character set, whatever the host chose,
// so such names never change with the host. The host's own setting is
// restored at the end of the scope and no other thread is affected.
#pragma once

namespace kestrel::platform {

class ScopedCCharacterSet {
 public:
  ScopedCCharacterSet();
  ~ScopedCCharacterSet();
  ScopedCCharacterSet(const ScopedCCharacterSet&) = delete;
  ScopedCCharacterSet& operator=(const ScopedCCharacterSet&) = delete;

 private:
  void* previous_;  // the thread's locale before the scope, or null when unchanged
};

}  // namespace kestrel::platform
