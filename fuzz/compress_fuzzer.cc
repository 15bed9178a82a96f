// Feeds arbitrary bytes to the compress (.Z) decoder alone. Inputs without
// the signature get one, so that the bytes reach the decoder; the first
// input byte then acts as the flags byte. Reads come in varying sizes.
#include <memory>
#include <string>

#include "fuzz/work_dir.h"
#include "tar/compress_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = kestrel::fuzz::ArchiveDir() + "/input.Z";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.compare(0, 2, "\x1f\x9d") != 0) bytes.insert(0, "\x1f\x9d");
  kestrel::fuzz::WriteBesideArchive("input.Z", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  auto stream = std::make_unique<kestrel::tar::CCompressStream>();
  if (!stream->Open(path.c_str(), "rb")) return 0;
  static char buffer[70000];
  const int chunk = 1 + static_cast<int>(size % 5000) * 13;
  // Decoding goes on behind damage, so a bound on the calls keeps hostile
  // inputs finite without hiding any path.
  for (int call = 0; call < 100000; ++call) {
    const int got = stream->Read(buffer, chunk);
    if (got == 0) break;
  }
  return 0;
}
