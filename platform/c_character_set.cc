#include "platform/c_character_set.h"

#include <locale.h>

namespace kestrel::platform {
namespace {

// Made once and kept for the life of the process: a thread may be inside a
// scope at any time.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

}  // namespace

ScopedCCharacterSet::ScopedCCharacterSet() : previous_(nullptr) {
  const locale_t c_locale = CLocale();
  if (c_locale == static_cast<locale_t>(nullptr)) return;
  const locale_t previous = uselocale(c_locale);
  if (previous != static_cast<locale_t>(nullptr)) previous_ = previous;
}

ScopedCCharacterSet::~ScopedCCharacterSet() {
  if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

}  // namespace kestrel::platform
