// A progress line on standard error for walks that take a while: entries
// done, bytes written and the entry just done, redrawn in place. Shown only
// on a terminal, and only once the walk has run for about a second.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace kestrel::tools {

class Progress {
 public:
  // A disabled progress line draws nothing. shares_terminal: the report
  // goes to the same terminal, so the line steps aside for each report line.
  Progress(bool enabled, std::FILE* stream, bool shares_terminal);

  void Update(unsigned long entries, unsigned long long bytes, const std::string& current_entry);
  // Before a report line is written.
  void BeforeReportLine();
  // Clears the line, so that other output starts at the left margin.
  void Hide();

 private:
  using Clock = std::chrono::steady_clock;

  bool enabled_;
  std::FILE* stream_;
  bool shares_terminal_;
  Clock::time_point start_;
  Clock::time_point last_drawn_;
  size_t drawn_columns_ = 0;
};

}  // namespace kestrel::tools
