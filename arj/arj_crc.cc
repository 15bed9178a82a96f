#include "arj/arj_crc.h"

#include <zlib.h>

#include "arj/arj_engine_state.h"

namespace kestrel::arj {

// zlib computes the same CRC-32 in wider steps than a byte table, about
// three times as fast on entry data; it takes and gives the complemented
// register.
uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, size_t count) {
  return ~static_cast<uint32_t>(crc32_z(~crc, bytes, count));
}

void ResetCrc() { Engine().crc = kCrcInitial; }

void CrcBytes(const uint8_t* bytes, size_t count) {
  ArjEngineState& engine = Engine();
  engine.crc = UpdateCrc(engine.crc, bytes, count);
}

uint32_t CrcCheckValue() { return ~Engine().crc; }

}  // namespace kestrel::arj
