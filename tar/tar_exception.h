// Failures inside the TAR family travel as CTar32Exception: a message and
// one of the TARERR_* codes.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel::tar {

constexpr int32_t TARERR_ENCRYPTED = 0x800A;
constexpr int32_t TARERR_DATA_CHECK = 0x800C;
constexpr int32_t TARERR_OPEN = 0x800D;
constexpr int32_t TARERR_HEADER_CHECK = 0x8016;
constexpr int32_t TARERR_HEADER_READ = 0x8017;
constexpr int32_t TARERR_STRUCTURE = 0x8018;
constexpr int32_t TARERR_MEMORY = 0x801E;
constexpr int32_t TARERR_TOO_BIG = 0x8100;
constexpr int32_t TARERR_NO_MORE = 0x8101;
constexpr int32_t TARERR_EXTRACT = 0x8102;
constexpr int32_t TARERR_BAD_FILE = 0x8103;

class CTar32Exception {
 public:
  CTar32Exception(const char* message, int32_t code) : message_(message), code_(code) {}
  const std::string& message() const { return message_; }
  int32_t code() const { return code_; }

 private:
  std::string message_;
  int32_t code_;
};

}  // namespace kestrel::tar
