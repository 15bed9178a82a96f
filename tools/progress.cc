/*
 * Draws one progress line on a stream and overwrites it in place with carriage returns. Nothing is
 * drawn during the first second, and after that at most once per 100 ms. drawn_columns_ holds the
 * width now on screen, so a shorter redraw pads with spaces and Hide blanks exactly that width.
 * BeforeReportLine clears the line only when the report goes to the same terminal.
 */
#include "tools/progress.h"

#include "tools/host_os.h"
#include "tools/name_text.h"

namespace kestrel::tools {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Divides by 1024 until below it or at TiB, so 1536 gives "1.5 KiB" and 512 gives "512 bytes".
std::string ByteCount(unsigned long long bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace

Progress::Progress(bool enabled, std::FILE* stream, bool shares_terminal)
    : enabled_(enabled), stream_(stream), shares_terminal_(shares_terminal), start_(Clock::now()), last_drawn_(start_) {}

void Progress::Update(unsigned long entries, unsigned long long bytes, const std::string& current_entry) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Right after Hide, drawn_columns_ is 0, so the line comes back at once rather than waiting out
  // the redraw interval.
  if (now - start_ < kQuietStart || (drawn_columns_ > 0 && now - last_drawn_ < kRedrawInterval)) return;
  last_drawn_ = now;

  // One column per character is near enough for the names archives hold;
  // the last column stays free so that the terminal never wraps.
  const std::wstring head = AnsiToWide(std::to_string(entries) + " entries, " + ByteCount(bytes) + " written: ");
  std::wstring line = head + Printable(AnsiToWide(current_entry));
  // One column is held back so that the terminal never wraps the line.
  const size_t columns = static_cast<size_t>(host::TerminalColumns(stream_)) - 1;
  if (line.size() > columns) line.resize(columns);
  const size_t width = line.size();
  // Spaces cover what is left of a longer earlier line.
  if (width < drawn_columns_) line.append(drawn_columns_ - width, L' ');
  std::fprintf(stream_, "\r%s", host::WideToTerminal(line).c_str());
  std::fflush(stream_);
  drawn_columns_ = width;
}

void Progress::BeforeReportLine() {
  if (shares_terminal_) Hide();
}

void Progress::Hide() {
  if (drawn_columns_ == 0) return;
  std::fprintf(stream_, "\r%s\r", std::string(drawn_columns_, ' ').c_str());
  std::fflush(stream_);
  drawn_columns_ = 0;
}

}  // namespace kestrel::tools
