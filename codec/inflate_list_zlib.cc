// Builds without ISA-L: zlib's inflate alone.
#include "codec/inflate_implementations.h"

namespace kestrel::codec {

const std::vector<InflateImplementation>& InflateImplementations() {
  static const std::vector<InflateImplementation> implementations{ZlibInflate()};
  return implementations;
}

}  // namespace kestrel::codec
