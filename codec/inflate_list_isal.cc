// The x86-64 Linux build: ISA-L's inflate in use, zlib's kept for the
// tests that hold the two to the same results.
#include "codec/inflate_implementations.h"

namespace kestrel::codec {

const std::vector<InflateImplementation>& InflateImplementations() {
  static const std::vector<InflateImplementation> implementations{IsalInflate(), ZlibInflate()};
  return implementations;
}

}  // namespace kestrel::codec
