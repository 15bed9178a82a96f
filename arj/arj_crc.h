// The engine's CRC register: the standard reflected CRC-32 (polynomial
// 0xEDB88320, as in zlib). Header reads and the output sink use the one
// register in ArjEngineState in turn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::arj {

constexpr uint32_t kCrcInitial = 0xFFFFFFFFu;

// Advances a register over bytes.
uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, size_t count);

// The register operations on the engine's register.
void ResetCrc();
void CrcBytes(const uint8_t* bytes, size_t count);
uint32_t CrcCheckValue();          // the register's complement

}  // namespace kestrel::arj
