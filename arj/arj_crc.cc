#include "arj/arj_crc.h"

#include <array>
#include <cstring>

#include "arj/arj_engine_state.h"

namespace kestrel::arj {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr size_t kSlices = 8;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// Made once, when the program is built: table 0 is the byte-wise table, the
// others let eight bytes advance the register per step.
constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (size_t slice = 1; slice < kSlices; ++slice) {
      const uint32_t previous = tables[slice - 1][n];
      tables[slice][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the sliced CRC loads words little-endian");

uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, size_t count) {
  while (count >= kSlices) {
    uint32_t low;
    uint32_t high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + 4, 4);
    low ^= crc;
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
          kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    bytes += kSlices;
    count -= kSlices;
  }
  while (count-- > 0) crc = kTables[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
  return crc;
}

void ResetCrc() { Engine().crc = kCrcInitial; }

void CrcBytes(const uint8_t* bytes, size_t count) {
  ArjEngineState& engine = Engine();
  engine.crc = UpdateCrc(engine.crc, bytes, count);
}

void CrcString(const char* text) { CrcBytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

uint32_t CrcCheckValue() { return ~Engine().crc; }

}  // namespace kestrel::arj
