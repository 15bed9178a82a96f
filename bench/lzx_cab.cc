// Writes a one-folder cabinet compressed with LZX, for the benchmarks: no
// installed tool makes LZX cabinets.
//
//   lzx_cab OUTPUT WINDOW_BITS FILE...
//
// The encoder is plain: greedy matches from hash chains, verbatim blocks of
// four frames, tree lengths sent as deltas only, no repeated-offset
// matches and no x86 call translation. Every frame (32 KiB of output) ends
// on a 16-bit boundary and is one data block of the cabinet; no match runs
// over a frame's end. Built by bench/cab.py; not part of the library or
// the tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

namespace {

constexpr size_t kFrameSize = 32768;
// Four frames make one verbatim block of 131072 bytes, which fits the block header's 24-bit size.
constexpr size_t kFramesPerBlock = 4;
constexpr int kMinMatch = 3;  // the format allows 2; 3 finds better matches here
// 257 is the longest match: header 7 plus length-tree symbol 248 gives 9 + 248.
constexpr int kMaxMatch = 257;
constexpr int kNumChars = 256;
constexpr int kLengthSymbols = 249;
// The pretree has 20 symbols, but only delta symbols 0 to 16 are sent here.
constexpr int kPretreeSymbols = 20;
constexpr int kMaxCodeLength = 16;
constexpr int kMaxPretreeCodeLength = 15;  // sent in four bits
constexpr int kBlockVerbatim = 1;
constexpr int kHashBits = 16;
constexpr int kChainDepth = 24;
constexpr size_t kMaxDistance = 256 * 1024;

struct Slots {
  std::vector<uint32_t> base;
  std::vector<int> extra;
};

// Slots 0 to 3 take no extra bits, then each pair of slots takes one more bit, up to 17. Each base
// starts where the last slot's range ends, which gives bases 0, 1, 2, 3, 4, 6, 8, 12, 16 for the
// first nine slots.
Slots MakeSlots(int count) {
  Slots slots;
  uint32_t base = 0;
  for (int i = 0; i < count; ++i) {
    const int extra = i < 4 ? 0 : std::min((i - 2) / 2, 17);
    slots.base.push_back(base);
    slots.extra.push_back(extra);
    base += 1u << extra;
  }
  return slots;
}

// Slot counts for windows of 2^15 to 2^21 bytes; 0 marks any other width, which main rejects
// before building an Encoder.
int PositionSlotCount(int window_bits) {
  switch (window_bits) {
    case 15: return 30;
    case 16: return 32;
    case 17: return 34;
    case 18: return 36;
    case 19: return 38;
    case 20: return 42;
    case 21: return 50;
    default: return 0;
  }
}

// Bits go into 16-bit little-endian words, most significant bit first.
class BitWriter {
 public:
  // Writes the low count bits of value, most significant first, and splits them across words when
  // the current word has fewer bits left. Counts over 16, such as the 24-bit block size, take
  // several passes.
  void Put(uint32_t value, int count) {
    while (count > 0) {
      const int step = std::min(count, 16 - used_);
      const uint32_t part = (value >> (count - step)) & ((1u << step) - 1);
      word_ = static_cast<uint16_t>(word_ | (part << (16 - used_ - step)));
      used_ += step;
      count -= step;
      if (used_ == 16) Flush();
    }
  }
  // Pads the current word with zero bits; at a word boundary it writes nothing.
  void Align() {
    if (used_ > 0) Flush();
  }
  // Hands over the bytes written so far and leaves an empty buffer. A partly filled word stays
  // behind, so Align must come first.
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> out;
    out.swap(bytes_);
    return out;
  }

 private:
  // The low byte goes first, which makes each word little-endian.
  void Flush() {
    bytes_.push_back(static_cast<uint8_t>(word_));
    bytes_.push_back(static_cast<uint8_t>(word_ >> 8));
    word_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> bytes_;
  uint16_t word_ = 0;
  int used_ = 0;
};

// Huffman code lengths of at most max_length; frequencies are halved
// until the tree fits. At least two symbols get a code.
std::vector<int> CodeLengths(std::vector<uint32_t> freq, int max_length) {
  // If fewer than two symbols occur, the lowest-numbered unused symbols get frequency 1, so the
  // root has two children and no used symbol ends up with length 0.
  int used = 0;
  for (uint32_t f : freq) used += f > 0;
  for (size_t i = 0; used < 2 && i < freq.size(); ++i) {
    if (freq[i] == 0) {
      freq[i] = 1;
      ++used;
    }
  }
  for (;;) {
    struct Node {
      uint64_t weight;
      int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    // The queue pops the lightest weight first and breaks ties by the lower node index. Leaves use
    // their symbol as node index, and merged nodes follow them.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (size_t i = 0; i < freq.size(); ++i) {
      nodes.push_back({freq[i], -1, -1});
      // Symbols with zero frequency never enter the queue, so they keep length 0.
      if (freq[i] > 0) queue.push({freq[i], static_cast<int>(i)});
    }
    while (queue.size() > 1) {
      const Item a = queue.top();
      queue.pop();
      const Item b = queue.top();
      queue.pop();
      nodes.push_back({a.first + b.first, a.second, b.second});
      queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
    }
    std::vector<int> lengths(freq.size(), 0);
    std::vector<std::pair<int, int>> stack = {{queue.top().second, 0}};
    int longest = 0;
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      if (nodes[node].left < 0) {
        lengths[node] = depth;
        longest = std::max(longest, depth);
      } else {
        stack.push_back({nodes[node].left, depth + 1});
        stack.push_back({nodes[node].right, depth + 1});
      }
    }
    if (longest <= max_length) return lengths;
    // Halving rounds up, so a used symbol never drops to 0. The flatter weights give a shallower
    // tree, and the loop rebuilds until the longest code fits.
    for (uint32_t& f : freq) {
      if (f > 0) f = (f + 1) / 2;
    }
  }
}

// Canonical codes: shorter first, by symbol within a length.
std::vector<uint32_t> Codes(const std::vector<int>& lengths) {
  // Codes rise by one within a length and double when moving to the next length. Lengths {2, 1, 2}
  // give symbol 1 the code 0, symbol 0 the code binary 10 and symbol 2 the code binary 11.
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    for (size_t i = 0; i < lengths.size(); ++i) {
      if (lengths[i] == length) codes[i] = code++;
    }
    code <<= 1;
  }
  return codes;
}

struct Tree {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
  void Put(BitWriter& out, int symbol) const { out.Put(codes[symbol], lengths[symbol]); }
};

Tree MakeTree(const std::vector<uint32_t>& freq, int max_length) {
  Tree tree;
  tree.lengths = CodeLengths(freq, max_length);
  tree.codes = Codes(tree.lengths);
  return tree;
}

// Sends lengths[from, to) as deltas from the previous block's lengths,
// through a pretree.
void PutLengths(BitWriter& out, const std::vector<int>& lengths, std::vector<int>& previous, size_t from, size_t to) {
  std::vector<int> symbols;
  std::vector<uint32_t> freq(kPretreeSymbols, 0);
  for (size_t i = from; i < to; ++i) {
    // Each delta is the previous length minus the new one, mod 17: a length going from 0 to 5
    // sends 12, and an unchanged length sends 0.
    const int symbol = (previous[i] - lengths[i] + 17) % 17;
    symbols.push_back(symbol);
    ++freq[symbol];
    // previous is updated as the loop goes, so the next block's deltas start from this block's
    // lengths.
    previous[i] = lengths[i];
  }
  const Tree pretree = MakeTree(freq, kMaxPretreeCodeLength);
  // Each pretree length goes out in four bits, and the 15-bit code limit keeps it in range.
  for (int length : pretree.lengths) out.Put(static_cast<uint32_t>(length), 4);
  for (int symbol : symbols) pretree.Put(out, symbol);
}

struct Token {
  uint32_t literal_or_length;  // a literal byte, or a match length
  uint32_t distance;           // 0 for a literal
};

class Encoder {
 public:
  // The main tree has 256 literals plus eight length headers per position slot. Previous lengths
  // start at 0, and UINT32_MAX in a hash head marks an empty chain.
  explicit Encoder(int window_bits)
      : slots_(MakeSlots(PositionSlotCount(window_bits))),
        main_symbols_(kNumChars + 8 * PositionSlotCount(window_bits)),
        previous_main_(main_symbols_, 0),
        previous_length_(kLengthSymbols, 0),
        head_(1u << kHashBits, UINT32_MAX) {}

  // Compresses data; returns one byte string per frame.
  std::vector<std::vector<uint8_t>> Compress(const std::vector<uint8_t>& data) {
    chain_.assign(data.size(), UINT32_MAX);
    std::vector<std::vector<uint8_t>> frames;
    // The translation bit is written once, before the first block, so it lands in the first frame.
    out_.Put(0, 1);  // no x86 call translation
    for (size_t block = 0; block < data.size(); block += kFrameSize * kFramesPerBlock) {
      const size_t end = std::min(data.size(), block + kFrameSize * kFramesPerBlock);
      EncodeBlock(data, block, end, &frames);
    }
    return frames;
  }

 private:
  uint32_t Hash(const std::vector<uint8_t>& data, size_t at) const {
    const uint32_t v = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
    // Multiplies the next three bytes by a multiplicative hash constant and keeps the top 16 bits
    // as the bucket.
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void Insert(const std::vector<uint8_t>& data, size_t at) {
    // The last two positions have no three bytes to hash and are left out of the chains.
    if (at + 2 >= data.size()) return;
    const uint32_t h = Hash(data, at);
    chain_[at] = head_[h];
    head_[h] = static_cast<uint32_t>(at);
  }

  // The longest match at 'at' that stays inside its frame.
  Token FindMatch(const std::vector<uint8_t>& data, size_t at, size_t frame_end) const {
    Token best{data[at], 0};
    const size_t limit = std::min<size_t>(kMaxMatch, frame_end - at);
    // Too little room before the frame's end, or too few bytes to hash, leaves the token a
    // literal.
    if (limit < static_cast<size_t>(kMinMatch) || at + 2 >= data.size()) return best;
    size_t best_length = 0;
    // Positions are inserted only after their own search, so every candidate lies before at and
    // the distance is at least 1.
    uint32_t candidate = head_[Hash(data, at)];
    for (int depth = 0; depth < kChainDepth && candidate != UINT32_MAX; ++depth) {
      const size_t distance = at - candidate;
      // Chains run from newest to oldest, so once one candidate is too far back, every later one
      // is too.
      if (distance > kMaxDistance) break;
      size_t length = 0;
      while (length < limit && data[candidate + length] == data[at + length]) ++length;
      // Only a strictly longer match replaces the best, so among equal lengths the nearest
      // candidate wins.
      if (length > best_length) {
        best_length = length;
        best.distance = static_cast<uint32_t>(distance);
        if (length == limit) break;
      }
      candidate = chain_[candidate];
    }
    if (best_length >= static_cast<size_t>(kMinMatch)) {
      best.literal_or_length = static_cast<uint32_t>(best_length);
    } else {
      // A best match under three bytes turns the token back into a literal of data[at].
      best.distance = 0;
    }
    return best;
  }

  // Finds the last slot whose base is at most formatted by linear search; 102 lands in slot 13,
  // base 96.
  int SlotOf(uint32_t formatted) const {
    int slot = 0;
    while (slot + 1 < static_cast<int>(slots_.base.size()) && slots_.base[slot + 1] <= formatted) ++slot;
    return slot;
  }

  void EncodeBlock(const std::vector<uint8_t>& data, size_t begin, size_t end,
                   std::vector<std::vector<uint8_t>>* frames) {
    std::vector<Token> tokens;
    for (size_t at = begin; at < end;) {
      // frame_end is the next multiple of 32768, or the block's end, so no match crosses a frame
      // boundary and every frame ends exactly on a token.
      const size_t frame_end = std::min(end, (at / kFrameSize + 1) * kFrameSize);
      const Token token = FindMatch(data, at, frame_end);
      const size_t length = token.distance ? token.literal_or_length : 1;
      // Every byte of a match goes into the chains, not only its first byte.
      for (size_t i = 0; i < length; ++i) Insert(data, at + i);
      tokens.push_back(token);
      at += length;
    }
    std::vector<uint32_t> main_freq(main_symbols_, 0), length_freq(kLengthSymbols, 0);
    for (const Token& t : tokens) {
      if (t.distance == 0) {
        ++main_freq[t.literal_or_length];
        continue;
      }
      // Lengths 2 to 8 go into the main symbol's header as length minus 2. Lengths 9 and up put 7
      // there and send the rest through the length tree.
      const uint32_t header = std::min<uint32_t>(t.literal_or_length - 2, 7);
      // Example: length 20 at distance 100 has formatted offset 102 and slot 13. That gives main
      // symbol 256 + 13 × 8 + 7 = 367 and length symbol 11.
      ++main_freq[kNumChars + SlotOf(t.distance + 2) * 8 + header];
      if (header == 7) ++length_freq[t.literal_or_length - 9];
    }
    const Tree main_tree = MakeTree(main_freq, kMaxCodeLength);
    const Tree length_tree = MakeTree(length_freq, kMaxCodeLength);

    out_.Put(kBlockVerbatim, 3);
    out_.Put(static_cast<uint32_t>(end - begin), 24);
    // The main tree's lengths go in two runs, literals first and then match symbols, each with its
    // own pretree.
    PutLengths(out_, main_tree.lengths, previous_main_, 0, kNumChars);
    PutLengths(out_, main_tree.lengths, previous_main_, kNumChars, main_symbols_);
    PutLengths(out_, length_tree.lengths, previous_length_, 0, kLengthSymbols);

    size_t position = begin;
    for (const Token& t : tokens) {
      if (t.distance == 0) {
        main_tree.Put(out_, static_cast<int>(t.literal_or_length));
        position += 1;
      } else {
        // Adding 2 keeps formatted offsets at 3 or more, so slots 0 to 2 are never used.
        const uint32_t formatted = t.distance + 2;
        const int slot = SlotOf(formatted);
        const uint32_t header = std::min<uint32_t>(t.literal_or_length - 2, 7);
        main_tree.Put(out_, kNumChars + slot * 8 + static_cast<int>(header));
        if (header == 7) length_tree.Put(out_, static_cast<int>(t.literal_or_length - 9));
        // The extra bits are the formatted offset minus its slot's base: 102 - 96 = 6, sent in
        // slot 13's five bits.
        out_.Put(formatted - slots_.base[slot], slots_.extra[slot]);
        position += t.literal_or_length;
      }
      // A frame closes on a 16-bit boundary whenever the output reaches a multiple of 32768 or the
      // block's end.
      if (position % kFrameSize == 0 || position == end) {
        out_.Align();
        frames->push_back(out_.Take());
      }
    }
  }

  Slots slots_;
  size_t main_symbols_;
  std::vector<int> previous_main_;
  std::vector<int> previous_length_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> chain_;
  BitWriter out_;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool ReadFile(const char* path, std::vector<uint8_t>* data) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) data->insert(data->end(), buffer, buffer + count);
  std::fclose(file);
  return true;
}

// Only the part after the last slash is stored in the cabinet as the file's name.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUTPUT WINDOW_BITS FILE...\n", argv[0]);
    return 2;
  }
  const int window_bits = std::atoi(argv[2]);
  if (PositionSlotCount(window_bits) == 0) {
    std::fprintf(stderr, "lzx_cab: the window is 2^15 to 2^21 bytes\n");
    return 2;
  }
  std::vector<uint8_t> data;
  std::vector<std::pair<std::string, uint32_t>> files;  // name, length
  for (int i = 3; i < argc; ++i) {
    const size_t before = data.size();
    if (!ReadFile(argv[i], &data)) {
      std::fprintf(stderr, "lzx_cab: cannot read %s\n", argv[i]);
      return 1;
    }
    // Each record keeps the name and how many bytes that file added to the shared buffer.
    files.push_back({BaseName(argv[i]), static_cast<uint32_t>(data.size() - before)});
  }
  // The file count is written in 16 bits, hence its limit.
  if (data.size() > 0x7FFF8000u || files.size() > 0xFFFF) {
    std::fprintf(stderr, "lzx_cab: too much for one folder\n");
    return 1;
  }
  Encoder encoder(window_bits);
  const std::vector<std::vector<uint8_t>> frames = encoder.Compress(data);
  // The data block count is a 16-bit field as well.
  if (frames.size() > 0xFFFF) {
    std::fprintf(stderr, "lzx_cab: too many data blocks\n");
    return 1;
  }

  // Fixed record sizes: a 36-byte cabinet header, one 8-byte folder, 16 bytes plus the name and
  // its terminating 0 per file, and 8 bytes before each data block.
  constexpr uint32_t kHeaderSize = 36, kFolderSize = 8, kFileFixedSize = 16, kDataHeaderSize = 8;
  uint32_t files_size = 0;
  for (const auto& file : files) files_size += kFileFixedSize + static_cast<uint32_t>(file.first.size()) + 1;
  const uint32_t data_start = kHeaderSize + kFolderSize + files_size;
  uint32_t total = data_start;
  for (const auto& frame : frames) total += kDataHeaderSize + static_cast<uint32_t>(frame.size());

  std::vector<uint8_t> out;
  out.insert(out.end(), {'M', 'S', 'C', 'F'});
  // The header continues with a reserved word, the cabinet's total size, another reserved word,
  // the first file record's offset and a third reserved word.
  Put32(out, 0);
  Put32(out, total);
  Put32(out, 0);
  Put32(out, kHeaderSize + kFolderSize);  // the first file record
  Put32(out, 0);
  out.push_back(3);  // format 1.3
  out.push_back(1);
  Put16(out, 1);  // folders
  Put16(out, static_cast<uint32_t>(files.size()));
  Put16(out, 0);  // flags
  Put16(out, 0);  // set id
  Put16(out, 0);  // cabinet number
  // The one folder record holds where its data starts, its data block count and its compression
  // type.
  Put32(out, data_start);
  Put16(out, static_cast<uint32_t>(frames.size()));
  Put16(out, 3u | static_cast<uint32_t>(window_bits) << 8);  // LZX and its window
  uint32_t offset = 0;
  for (const auto& file : files) {
    Put32(out, file.second);
    // A file's offset is where its bytes start in the folder's uncompressed data, which is the sum
    // of the lengths before it.
    Put32(out, offset);
    Put16(out, 0);       // folder
    Put16(out, 0x5C21);  // 2026-01-01
    Put16(out, 0);       // 00:00:00
    Put16(out, 0x20);    // archive attribute
    out.insert(out.end(), file.first.begin(), file.first.end());
    out.push_back(0);
    offset += file.second;
  }
  size_t produced = 0;
  for (const auto& frame : frames) {
    Put32(out, 0);  // no checksum
    Put16(out, static_cast<uint32_t>(frame.size()));
    // Every frame except the last stands for 32768 uncompressed bytes, and the last gets what is
    // left: 70000 bytes give 32768, 32768 and 4464.
    Put16(out, static_cast<uint32_t>(std::min(kFrameSize, data.size() - produced)));
    out.insert(out.end(), frame.begin(), frame.end());
    produced += kFrameSize;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  // Failing to open, a short write and a failed close all report the same error.
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "lzx_cab: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
