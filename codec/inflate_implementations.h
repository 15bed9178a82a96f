// The implementations behind codec/inflate.h, each in its own file; the
// build lists those it carries (inflate_list_*.cc).
#pragma once

#include "codec/inflate.h"

namespace kestrel::codec {

InflateImplementation ZlibInflate();
InflateImplementation IsalInflate();  // x86-64 Linux builds only

}  // namespace kestrel::codec
