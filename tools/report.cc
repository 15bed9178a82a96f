#include "tools/report.h"

#include <cstdio>

#include "include/kestrel.h"

namespace kestrel::tools {
namespace {

// Entry names are bytes in the archive's code page; JSON gets each byte
// above 0x7F as the Latin-1 character of the same value.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

const char* ResultName(int code) {
  switch (code) {
    case RESULT_OK: return "OK";
    case RESULT_END_OF_ARCHIVE: return "END_OF_ARCHIVE";
    case RESULT_ENCRYPTED: return "ENCRYPTED";
    case RESULT_CRC_ERROR: return "CRC_ERROR";
    case RESULT_BAD_ARCHIVE: return "BAD_ARCHIVE";
    case RESULT_TOO_LARGE: return "TOO_LARGE";
    case RESULT_FAILURE: return "FAILURE";
    case RESULT_CREATE_ERROR: return "CREATE_ERROR";
    case RESULT_OPEN_ERROR: return "OPEN_ERROR";
    case RESULT_NO_MEMORY: return "NO_MEMORY";
    case RESULT_VOLUME_ORDER: return "VOLUME_ORDER";
    default: return "UNKNOWN";
  }
}

void Reporter::Opened(const char* family, const std::string& temp_dir) {
  if (json_) {
    std::printf("{\"event\":\"open\",\"family\":%s,\"temp_dir\":%s}\n", JsonString(family).c_str(),
                JsonString(temp_dir).c_str());
  } else {
    std::printf("family %s, temporary directory %s\n", family, temp_dir.c_str());
  }
}

void Reporter::Call(const CallReport& call) {
  if (call.code == RESULT_OK) {
    ++ok_;
    if (call.size > 0) bytes_ += static_cast<unsigned long long>(call.size);
  } else if (call.code != RESULT_END_OF_ARCHIVE) {
    ++not_ok_;
  }
  if (json_) {
    std::printf("{\"event\":\"get\",\"call\":\"%s\",\"result\":\"%s\",\"code\":%d,\"entry\":%s,\"temp\":%s,\"size\":%lld}\n",
                call.call, ResultName(call.code), call.code, JsonString(call.entry).c_str(),
                JsonString(call.temp).c_str(), call.size);
    return;
  }
  if (call.code == RESULT_END_OF_ARCHIVE) {
    std::printf("%-14s\n", ResultName(call.code));
  } else if (call.size >= 0) {
    std::printf("%-14s %s -> %s (%lld bytes)\n", ResultName(call.code), call.entry.c_str(), call.temp.c_str(),
                call.size);
  } else {
    std::printf("%-14s %s\n", ResultName(call.code), call.entry.c_str());
  }
}

void Reporter::Closed(bool closed_cleanly) {
  if (json_) {
    std::printf("{\"event\":\"close\",\"closed\":%s,\"ok\":%lu,\"not_ok\":%lu,\"bytes\":%llu}\n",
                closed_cleanly ? "true" : "false", ok_, not_ok_, bytes_);
  } else {
    std::printf("%lu extracted (%llu bytes), %lu refused or failed; close %s\n", ok_, bytes_, not_ok_,
                closed_cleanly ? "clean" : "FAILED");
  }
}

}  // namespace kestrel::tools
