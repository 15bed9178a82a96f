/*
 * Reads the three Huffman codes at the head of each block of ARJ methods 1 to 3 and turns their
 * lengths into lookup tables. PrepareBlock reads the block's symbol count, then the code-length
 * code, then the symbol lengths sent through that code, then the distance code. The distance code
 * reuses the small lengths and the small table, so it has to come after the symbol lengths are
 * decoded. Each set of lengths goes through BuildDecodeTable. That function fills a direct table
 * for codes up to the table's width and hangs longer codes off tree nodes numbered upward from the
 * symbol count.
 */
#include "arj/arj_huffman.h"

#include <cstring>

namespace kestrel::arj {
namespace {

constexpr unsigned kSmallLengthWidth = 3;
constexpr unsigned kSmallLengthEscape = 7;        // a 3-bit length of 7 goes on in unary
constexpr unsigned kSmallUnaryTopBit = 1u << 12;  // first window bit after the 3-bit length
constexpr unsigned kSymbolCountWidth = 9;
constexpr unsigned kBlockCountWidth = 16;
// A stored count of 0 stands for the largest block, 65536 symbols.
constexpr unsigned kBlockOfZeroMeans = 65536;
constexpr unsigned kSmallCountWidth = 5;
// Once three code-length lengths have been read, two bits give a run of up to three zero lengths.
constexpr int kCodeLengthSpecialPosition = 3;
constexpr unsigned kZeroRunCountWidth = 2;
// Code-length symbols 0 to 2 stand for runs of zero lengths.
constexpr unsigned kOneZero = 0;
constexpr unsigned kShortZeroRun = 1;  // 4 bits + 3
constexpr unsigned kShortRunWidth = 4;
constexpr unsigned kShortRunBase = 3;
constexpr unsigned kLongRunWidth = 9;  // 9 bits + 20
constexpr unsigned kLongRunBase = 20;
// Code-length symbols 3 and up carry a length equal to the symbol minus 2, so symbol 3 is length 1
// and symbol 18 is length 16.
constexpr unsigned kLengthSymbolBias = 2;

}  // namespace

bool BuildDecodeTable(HuffmanTables& tables, unsigned symbolCount, const uint8_t* lengths, unsigned tableBits,
                      uint16_t* table, size_t tableSize) {
  uint16_t count[kMaxCodeLength + 1] = {};
  uint16_t start[kMaxCodeLength + 2] = {};
  uint16_t weight[kMaxCodeLength + 1] = {};
  for (unsigned s = 0; s < symbolCount; ++s) {
    // A length over 16 fails here, before it can index the counts.
    if (lengths[s] > kMaxCodeLength) return false;
    ++count[lengths[s]];
  }
  // start[L] is the first code of length L scaled to 16 bits, and each such code takes 2^(16-L) of
  // the 2^16 code space. A complete code fills the space exactly, so the sum wraps to 0 in the
  // 16-bit array and any other total fails. For example, two codes of length 1 give 32768 + 32768
  // = 65536, which wraps to 0.
  start[1] = 0;
  for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
    start[length + 1] = static_cast<uint16_t>(start[length] + (count[length] << (kMaxCodeLength - length)));
  }
  if (start[kMaxCodeLength + 1] != 0) return false;

  // Codes no longer than the table become table indexes: their starts drop to tableBits bits and
  // each code fills 2^(tableBits-L) entries, so with tableBits 12 a 10-bit code fills 4 entries.
  const unsigned shift = kMaxCodeLength - tableBits;
  for (unsigned length = 1; length <= tableBits; ++length) {
    start[length] = static_cast<uint16_t>(start[length] >> shift);
    weight[length] = static_cast<uint16_t>(1u << (tableBits - length));
  }
  // Longer codes keep 16-bit starts and weights, and only their top tableBits bits pick a table
  // entry.
  for (unsigned length = tableBits + 1; length <= kMaxCodeLength; ++length) {
    weight[length] = static_cast<uint16_t>(1u << (kMaxCodeLength - length));
  }
  const size_t fullTable = size_t{1} << tableBits;
  const size_t firstUnused = start[tableBits + 1] >> shift;
  // Entries from the first long code onward are cleared, because a 0 there marks a tree root not
  // yet made. The clearing is skipped when the short codes fill the whole table.
  if (firstUnused != 0 && firstUnused != fullTable) {
    for (size_t i = firstUnused; i < fullTable && i < tableSize; ++i) table[i] = 0;
  }

  // Nodes are numbered from symbolCount, so a walker tells a node from a symbol by comparing
  // against the count, and a node number is never 0.
  unsigned nextNode = symbolCount;
  // treeBit is the code bit just below the table index, and shifting k left each step brings the
  // next code bit under it.
  const unsigned treeBit = 1u << (kMaxCodeLength - 1 - tableBits);
  for (unsigned s = 0; s < symbolCount; ++s) {
    const unsigned length = lengths[s];
    if (length == 0) continue;
    uint32_t k = start[length];
    const uint32_t next = k + weight[length];
    if (length <= tableBits) {
      if (next > tableSize) return false;
      for (uint32_t i = k; i < next; ++i) table[i] = static_cast<uint16_t>(s);
    } else {
      // With tableBits 8, a 10-bit code starts at table[k >> 8], then branches on bits 7 and 6 of
      // k through two nodes, with the symbol as the final child.
      uint16_t* entry = &table[k >> shift];
      for (unsigned depth = length - tableBits; depth > 0; --depth) {
        if (*entry == 0) {
          // Running out of nodes, or meeting a child that is not a node, fails instead of writing
          // outside the node arrays.
          if (nextNode >= kTreeNodes) return false;
          tables.left[nextNode] = 0;
          tables.right[nextNode] = 0;
          *entry = static_cast<uint16_t>(nextNode++);
        }
        if (*entry >= kTreeNodes) return false;
        entry = (k & treeBit) ? &tables.right[*entry] : &tables.left[*entry];
        k = (k << 1) & 0xFFFF;
      }
      *entry = static_cast<uint16_t>(s);
    }
    // Advancing start by the weight gives the next symbol of the same length the next code, so
    // codes are canonical in symbol order.
    start[length] = static_cast<uint16_t>(next);
  }
  return true;
}

bool ReadSmallCodeLengths(BitReader& reader, HuffmanTables& tables, unsigned count, unsigned width,
                          int specialPosition) {
  uint8_t* lengths = tables.smallLengths;
  unsigned n = reader.GetBits(width);
  // A count of 0 sends one symbol and no lengths: every entry becomes that symbol, and its length
  // of 0 makes decoding it take no bits.
  if (n == 0) {
    const uint16_t only = static_cast<uint16_t>(reader.GetBits(width));
    std::memset(lengths, 0, count);
    for (uint16_t& entry : tables.smallTable) entry = only;
    return true;
  }
  // A count larger than the lengths array holds is cut to the array's size.
  if (n > kSmallCount) n = kSmallCount;
  unsigned i = 0;
  while (i < n) {
    // A length is the top three window bits, and 7 grows by one for each further 1 bit. So 7
    // followed by 0 gives 7 and takes 4 bits, and 7 followed by 110 gives 9 and takes 6 bits; in
    // both cases the bits taken are c - 3.
    unsigned c = reader.Window() >> (16 - kSmallLengthWidth);
    if (c == kSmallLengthEscape) {
      for (unsigned mask = kSmallUnaryTopBit; mask != 0 && (reader.Window() & mask); mask >>= 1) ++c;
    }
    reader.FillBits(c < kSmallLengthEscape ? kSmallLengthWidth : c - kSmallLengthWidth);
    lengths[i++] = static_cast<uint8_t>(c);
    // The zeros after the special position count toward n.
    if (static_cast<int>(i) == specialPosition) {
      for (unsigned zeros = reader.GetBits(kZeroRunCountWidth); zeros > 0 && i < kSmallCount; --zeros) {
        lengths[i++] = 0;
      }
    }
  }
  while (i < count) lengths[i++] = 0;
  return BuildDecodeTable(tables, count, lengths, kSmallTableBits, tables.smallTable, kSmallTableSize);
}

bool ReadSymbolCodeLengths(BitReader& reader, HuffmanTables& tables) {
  uint8_t* lengths = tables.symbolLengths;
  // The same single-symbol case as for the small codes, here with 9-bit fields.
  const unsigned n = reader.GetBits(kSymbolCountWidth);
  if (n == 0) {
    const uint16_t only = static_cast<uint16_t>(reader.GetBits(kSymbolCountWidth));
    std::memset(lengths, 0, kSymbolCount);
    for (uint16_t& entry : tables.symbolTable) entry = only;
    return true;
  }
  if (n > kSymbolCount) return false;
  unsigned i = 0;
  while (i < n) {
    const uint32_t window = reader.Window();
    // The top 8 window bits index the small table, and longer codes walk its tree using the
    // window's lower bits.
    const int c = WalkTree(tables, tables.smallTable[window >> (16 - kSmallTableBits)], kCodeLengthCount, window,
                           kSmallTableBits);
    if (c < 0) return false;
    // The code's own bits are taken before any run bits that follow it.
    reader.FillBits(tables.smallLengths[c]);
    unsigned zeros = 0;
    // Symbol 0 is one zero, 1 is 3 to 18 zeros from four bits, and 2 is 20 to 531 zeros from nine
    // bits.
    if (c == kOneZero) {
      zeros = 1;
    } else if (c == kShortZeroRun) {
      zeros = reader.GetBits(kShortRunWidth) + kShortRunBase;
    } else if (c == kShortZeroRun + 1) {
      zeros = reader.GetBits(kLongRunWidth) + kLongRunBase;
    } else {
      lengths[i++] = static_cast<uint8_t>(c - kLengthSymbolBias);
      continue;
    }
    // A run that passes the last symbol fails instead of writing beyond the lengths.
    if (zeros > kSymbolCount - i) return false;
    std::memset(lengths + i, 0, zeros);
    i += zeros;
  }
  std::memset(lengths + i, 0, kSymbolCount - i);
  return BuildDecodeTable(tables, kSymbolCount, lengths, kSymbolTableBits, tables.symbolTable, kSymbolTableSize);
}

bool PrepareBlock(BitReader& reader, HuffmanTables& tables) {
  const uint32_t stored = reader.GetBits(kBlockCountWidth);
  tables.blockCount = stored == 0 ? kBlockOfZeroMeans : stored;
  // The order is fixed by the stream, and reading the distance code overwrites the small lengths
  // and table that the symbol lengths were read through.
  if (!ReadSmallCodeLengths(reader, tables, kCodeLengthCount, kSmallCountWidth, kCodeLengthSpecialPosition) ||
      !ReadSymbolCodeLengths(reader, tables) ||
      !ReadSmallCodeLengths(reader, tables, kDistanceCount, kSmallCountWidth, kNoSpecialPosition)) {
    return false;
  }
  // Each fast entry packs the table entry with its symbol's length. Entries of 510 and up get
  // length 0, which sends TakeSymbol into the tree.
  for (size_t i = 0; i < kSymbolTableSize; ++i) {
    const uint32_t entry = tables.symbolTable[i];
    const uint32_t length = entry < kSymbolCount ? tables.symbolLengths[entry] : 0;
    tables.symbolFast[i] = entry | (length << 16);
  }
  return true;
}

}  // namespace kestrel::arj
