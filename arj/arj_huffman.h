// The Huffman tables of ARJ methods 1 to 3: a 12-bit lookup table for the
// symbol code, one 8-bit table shared by the code-length and distance codes,
// and a tree of overflow nodes for codes longer than a table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arj/arj_bit_cursor.h"
#include "arj/arj_bit_reader.h"

namespace kestrel::arj {

constexpr unsigned kSymbolCount = 510;          // 256 literals, 254 match lengths
constexpr unsigned kDistanceCount = 17;         // distance classes
constexpr unsigned kCodeLengthCount = 19;       // the code that sends symbol lengths
constexpr unsigned kSmallCount = kCodeLengthCount;
constexpr unsigned kSymbolTableBits = 12;
constexpr unsigned kSmallTableBits = 8;
constexpr size_t kSymbolTableSize = size_t{1} << kSymbolTableBits;
constexpr size_t kSmallTableSize = size_t{1} << kSmallTableBits;
constexpr size_t kTreeNodes = 2 * kSymbolCount - 1;
constexpr unsigned kMaxCodeLength = 16;

// Zero-filled at the start of every entry. Tables and nodes are not cleared
// between blocks: a new code rewrites only the entries it puts.
struct HuffmanTables {
  uint8_t symbolLengths[kSymbolCount];
  uint16_t symbolTable[kSymbolTableSize];
  uint8_t smallLengths[kSmallCount];
  uint16_t smallTable[kSmallTableSize];
  // The symbol table with each symbol's length beside it (bits 16 and up),
  // derived after every block's codes are read: one lookup per symbol.
  uint32_t symbolFast[kSymbolTableSize];
  uint16_t left[kTreeNodes];
  uint16_t right[kTreeNodes];
  uint32_t blockCount;  // symbols in the block whose codes were read last
};

// Fills table (tableSize entries, tableBits wide) and the tree for a code of
// symbolCount symbols with the given lengths. False for a bad code: lengths
// that do not form a complete code, or that would reach past the table or
// the tree.
bool BuildDecodeTable(HuffmanTables& tables, unsigned symbolCount, const uint8_t* lengths, unsigned tableBits,
                      uint16_t* table, size_t tableSize);

// Reads the lengths of the code-length code (count 19, special position 3)
// or of the distance code (count 17, no special position) and builds the
// small table. False for a bad code.
constexpr int kNoSpecialPosition = -1;
bool ReadSmallCodeLengths(BitReader& reader, HuffmanTables& tables, unsigned count, unsigned width,
                          int specialPosition);

// Reads the symbol lengths through the code-length code and builds the
// symbol table. False for a bad code.
bool ReadSymbolCodeLengths(BitReader& reader, HuffmanTables& tables);

// Reads a block's count and codes. False for a bad code.
bool PrepareBlock(BitReader& reader, HuffmanTables& tables);

// Follows tree nodes from a table entry with the window bits below the
// table's. A code longer than 16 bits cannot be valid, so a walk that runs
// out of window bits is a bad code (it also keeps a damaged tree from
// holding the walk forever). Returns the symbol, or -1.
inline int WalkTree(const HuffmanTables& tables, uint32_t entry, unsigned symbolCount, uint32_t window,
                    unsigned tableBits) {
  uint32_t mask = 1u << (kMaxCodeLength - 1 - tableBits);
  while (entry >= symbolCount) {
    if (mask == 0 || entry >= kTreeNodes) return -1;
    entry = (window & mask) ? tables.right[entry] : tables.left[entry];
    mask >>= 1;
  }
  return static_cast<int>(entry);
}

// The fast table's entry for the next symbol. The cursor holds at least 16
// bits; a refill between this and TakeSymbol changes none of them.
inline uint32_t PeekSymbolEntry(const BitCursor& bits, const HuffmanTables& tables) {
  return tables.symbolFast[bits.Window() >> (16 - kSymbolTableBits)];
}

// The next symbol of the current block (0 to 509), or -1 for a bad code,
// from its entry. The cursor holds at least 16 bits.
inline int TakeSymbol(BitCursor& bits, const HuffmanTables& tables, uint32_t entry) {
  const uint32_t window = bits.Window();
  int symbol = static_cast<int>(entry & 0xFFFF);
  // Codes longer than the table are rare: the direct entry goes first.
  if (__builtin_expect(symbol < static_cast<int>(kSymbolCount), 1)) {
    bits.Drop(entry >> 16);
    return symbol;
  }
  symbol = WalkTree(tables, static_cast<uint32_t>(symbol), kSymbolCount, window, kSymbolTableBits);
  if (symbol < 0) return -1;
  bits.Drop(tables.symbolLengths[symbol]);
  return symbol;
}

// The next match distance (0 to 65535), or -1 for a bad code. The cursor
// holds at least 31 bits.
inline int32_t DecodeDistance(BitCursor& bits, const HuffmanTables& tables) {
  const uint32_t window = bits.Window();
  int j = tables.smallTable[window >> (16 - kSmallTableBits)];
  if (j >= static_cast<int>(kDistanceCount)) {
    j = WalkTree(tables, static_cast<uint32_t>(j), kDistanceCount, window, kSmallTableBits);
    if (j < 0) return -1;
  }
  bits.Drop(tables.smallLengths[j]);
  if (j == 0) return 0;
  return static_cast<int32_t>((1u << (j - 1)) + bits.Take(static_cast<unsigned>(j - 1)));
}

}  // namespace kestrel::arj
