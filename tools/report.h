// What kestrel-unpack prints: one line per get call, then a summary; plain
// text or one JSON object per line.
#pragma once

#include <string>

namespace kestrel::tools {

struct CallReport {
  const char* call = "";  // "first" or "next"
  int code = 0;
  std::string entry;
  std::string temp;
  long long size = -1;  // of the temporary file; -1 when there is none
};

// "OK", "END_OF_ARCHIVE", ... or "UNKNOWN" for a code outside the table.
const char* ResultName(int code);

class Reporter {
 public:
  explicit Reporter(bool json) : json_(json) {}
  void Opened(const char* family, const std::string& temp_dir);
  void Call(const CallReport& call);
  void Closed(bool closed_cleanly);
  bool AllOk() const { return not_ok_ == 0; }

 private:
  bool json_;
  unsigned long ok_ = 0;
  unsigned long not_ok_ = 0;
  unsigned long long bytes_ = 0;
};

}  // namespace kestrel::tools
