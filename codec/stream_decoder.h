// One push interface for the decompressors that the tar family and the ZIP
// methods share: feed compressed bytes, take decoded bytes. A decoder keeps
// no more input than its library needs, and never more output than the room
// it is given, so the caller decides every buffer's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrel::codec {

enum class DecodeStatus {
  kMore,         // needs more input or more output room; nothing is wrong
  kEnd,          // the stream (or frame) ended; input behind it is unread
  kDataError,    // the data is damaged, or asks for more than the limit
  kMemoryLimit,  // the memory it needs cannot be had or is above the limit
};

struct DecodeStep {
  size_t consumed = 0;  // input bytes taken from the front
  size_t produced = 0;  // output bytes written from the front
  DecodeStatus status = DecodeStatus::kMore;
};

class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Decodes as much of input as fits into output. After kEnd, kDataError or
  // kMemoryLimit nothing more is decoded until Reset.
  virtual DecodeStep Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                            size_t output_capacity) = 0;
  // Ready for a new stream of the same form (a following stream of a file
  // that holds several back to back). False when that cannot be set up.
  virtual bool Reset() = 0;

 protected:
  StreamDecoder() = default;
};

// Limits that keep one decoder's memory bounded. Every preset of the xz and
// lzma tools, up to a 64 MiB dictionary, decodes in under 128 MiB, and zstd
// frames from every level up to --ultra -22 need a window of at most 2^27
// bytes, the zstd library's own default ceiling.
constexpr uint64_t kDefaultLzmaMemoryLimit = uint64_t{128} << 20;
constexpr int kDefaultZstdWindowLogMax = 27;

// The uncompressed size, when the container does not state it.
constexpr uint64_t kUnknownSize = UINT64_MAX;

// Each maker returns nullptr when the library cannot set its decoder up.

// .xz streams (integrity checks verified).
std::unique_ptr<StreamDecoder> MakeXzDecoder(uint64_t memory_limit = kDefaultLzmaMemoryLimit);
// .lzma files ("lzma alone": 5 property bytes, 8-byte size, LZMA1 data).
std::unique_ptr<StreamDecoder> MakeLzmaAloneDecoder(uint64_t memory_limit = kDefaultLzmaMemoryLimit);
// LZMA1 as ZIP method 14 stores it: a 2-byte version, a 2-byte property
// size (5), the 5 property bytes, then raw LZMA1 data. With a known
// uncompressed size the stream ends there, with or without an end marker
// (which is then left unread); with kUnknownSize it must end with the
// marker.
std::unique_ptr<StreamDecoder> MakeZipLzmaDecoder(uint64_t uncompressed_size,
                                                  uint64_t memory_limit = kDefaultLzmaMemoryLimit);
// zstd frames; a frame that asks for a window above 2^window_log_max bytes
// is a data error, and is never allocated for.
std::unique_ptr<StreamDecoder> MakeZstdDecoder(int window_log_max = kDefaultZstdWindowLogMax);
// bzip2 streams.
std::unique_ptr<StreamDecoder> MakeBzip2Decoder();

}  // namespace kestrel::codec
