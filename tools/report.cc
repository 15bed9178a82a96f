/*
 * Turns the walk's events into one output line each: an open line per archive, one line per get
 * call, a close line with that archive's tally, and a final summary. Each Reporter method builds
 * either a JSON object through JsonLine, whose keys appear in the order they are added, or a
 * plain-text line whose names pass through ShownName for the terminal. Every line goes out through
 * Print to stdout.
 */
#include "tools/report.h"

#include <cstdio>

#include "include/kestrel.h"
#include "tools/host_os.h"
#include "tools/name_text.h"
#include "tools/progress.h"

namespace kestrel::tools {
namespace {

// One JSON object on one line; every string put in is valid UTF-8 already.
class JsonLine {
 public:
  // Every object starts with the schema and event keys. Because text_ is never empty after this,
  // Key can always put a comma before the next key.
  explicit JsonLine(const char* event) {
    text_ = "{\"schema\":" + std::to_string(kJsonSchema);
    Text("event", event);
  }
  JsonLine& Text(const char* key, const std::string& utf8) {
    Key(key);
    text_ += '"';
    for (const char c : utf8) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += c;
      } else if (byte < 0x20 || byte == 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        text_ += escaped;
      } else {
        text_ += c;
      }
    }
    text_ += '"';
    return *this;
  }
  // These go through Raw unquoted, so only numbers, true, false and null are written this way.
  JsonLine& Number(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  JsonLine& Unsigned(const char* key, unsigned long long value) { return Raw(key, std::to_string(value)); }
  JsonLine& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  JsonLine& Null(const char* key) { return Raw(key, "null"); }
  // Appends the closing brace to a copy, so text_ itself is left unchanged.
  std::string Finish() const { return text_ + "}"; }

 private:
  // The key is inserted without escaping; every key used in this file is a string literal.
  void Key(const char* key) {
    text_ += ",\"";
    text_ += key;
    text_ += "\":";
  }
  JsonLine& Raw(const char* key, const std::string& value) {
    Key(key);
    text_ += value;
    return *this;
  }
  std::string text_;
};

// An entry name or path from the library, for the terminal.
std::string ShownName(const std::string& ansi) { return host::WideToTerminal(Printable(AnsiToWide(ansi))); }

// Without a placement no output keys are added. A failed placement gives "output": null plus
// output_error.
void AddPlacement(const std::optional<Placement>& placement, JsonLine* line) {
  if (!placement) return;
  if (placement->ok) {
    line->Text("output", ValidUtf8(JoinTreePath(placement->path)));
  } else {
    line->Null("output");
    line->Text("output_error", ValidUtf8(host::ErrorText(placement->error)));
  }
  // A failed placement always reports renamed as false, whatever its field holds.
  line->Bool("renamed", placement->ok && placement->renamed);
}

// kNone yields an empty string; Call asks for a name only when nested is something else.
const char* NestedName(Nested nested) {
  switch (nested) {
    case Nested::kWalk: return "walk";
    case Nested::kDepthLimit: return "depth_limit";
    case Nested::kNone: break;
  }
  return "";
}

// For example, ok 3, bytes 1200 and not_ok 1 give "3 extracted (1200 bytes), 1 refused or failed".
std::string TallyText(const Tally& tally) {
  return std::to_string(tally.ok) + " extracted (" + std::to_string(tally.bytes) + " bytes), " +
         std::to_string(tally.not_ok) + " refused or failed";
}

}  // namespace

void Tally::Add(const Tally& other) {
  ok += other.ok;
  not_ok += other.not_ok;
  bytes += other.bytes;
}

// Any code missing from this table, including a negative one, maps to "UNKNOWN".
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

// When a progress display exists, it gets its BeforeReportLine call before each report line is
// written.
void Reporter::Print(const std::string& line) {
  if (progress_ != nullptr) progress_->BeforeReportLine();
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

// JSON mode writes every field. Text mode gives the top archive (depth 0) its family and temporary
// directory, and a nested one its path, family and output directory.
void Reporter::Opened(const ArchiveReport& archive) {
  if (json_) {
    JsonLine line("open");
    line.Text("path", AnsiToUtf8(archive.path)).Number("depth", archive.depth).Text("family", archive.family);
    line.Text("archive", ValidUtf8(archive.file)).Text("temp_dir", ValidUtf8(archive.temp_dir));
    if (archive.output) line.Text("output", ValidUtf8(JoinTreePath(*archive.output)));
    Print(line.Finish());
  } else if (archive.depth == 0) {
    Print(std::string("family ") + archive.family + ", temporary directory " + archive.temp_dir);
  } else {
    std::string text = "archive " + ShownName(archive.path) + ": family " + archive.family;
    if (archive.output) text += ", entries below " + JoinTreePath(*archive.output);
    Print(text);
  }
}

void Reporter::Call(const CallReport& call) {
  if (json_) {
    JsonLine line("get");
    // The result is written both as a name and as its numeric code.
    line.Text("call", call.call).Text("result", ResultName(call.code)).Number("code", call.code);
    line.Text("entry", AnsiToUtf8(call.entry)).Text("path", AnsiToUtf8(call.path)).Number("depth", call.depth);
    line.Text("temp", ValidUtf8(call.temp)).Number("size", call.size);
    AddPlacement(call.placement, &line);
    if (call.nested != Nested::kNone) line.Text("nested", NestedName(call.nested));
    Print(line.Finish());
    return;
  }
  std::string text = ResultName(call.code);
  // The end of the archive names no entry, so only the result name is printed.
  if (call.code == RESULT_END_OF_ARCHIVE) {
    Print(text);
    return;
  }
  // Pads the name to 14 columns so paths line up; "END_OF_ARCHIVE", the longest name, is exactly
  // 14. For example, "OK" gets 12 spaces and then the separating one.
  text.resize(14, ' ');
  text += " " + ShownName(call.path);
  // A failed placement comes first, then a successful one, then the temporary file name when a
  // file exists but no placement was made.
  if (call.placement && !call.placement->ok) {
    text += ": not kept (" + host::ErrorText(call.placement->error) + ")";
  } else if (call.placement) {
    text += " -> " + JoinTreePath(call.placement->path);
  } else if (call.size >= 0) {
    text += " -> " + call.temp;
  }
  if (call.size >= 0) {
    text += " (" + std::to_string(call.size) + " bytes";
    if (call.placement && call.placement->ok && call.placement->renamed) text += ", renamed";
    text += ")";
  }
  if (call.nested == Nested::kWalk) text += ", an archive: walked below";
  if (call.nested == Nested::kDepthLimit) text += ", an archive: not walked, past the depth limit";
  Print(text);
}

void Reporter::Closed(const ArchiveReport& archive, bool closed_cleanly, const Tally& tally) {
  if (json_) {
    JsonLine line("close");
    line.Text("path", AnsiToUtf8(archive.path)).Number("depth", archive.depth).Bool("closed", closed_cleanly);
    line.Unsigned("ok", tally.ok).Unsigned("not_ok", tally.not_ok).Unsigned("bytes", tally.bytes);
    Print(line.Finish());
    return;
  }
  // The top archive's line has no prefix.
  std::string text = archive.depth == 0 ? "" : "archive " + ShownName(archive.path) + ": ";
  Print(text + TallyText(tally) + "; close " + (closed_cleanly ? "clean" : "FAILED"));
}

void Reporter::NotOpened(const ArchiveReport& archive, const std::optional<Placement>& placement) {
  if (json_) {
    JsonLine line("not_opened");
    line.Text("path", AnsiToUtf8(archive.path)).Number("depth", archive.depth).Text("family", archive.family);
    AddPlacement(placement, &line);
    Print(line.Finish());
    return;
  }
  std::string text = "archive " + ShownName(archive.path) + ": the " + archive.family + " family does not open it";
  // Both branches require a placement, so nothing is added when there is none.
  if (placement && placement->ok) text += "; kept as " + JoinTreePath(placement->path);
  if (placement && !placement->ok) text += "; not kept (" + host::ErrorText(placement->error) + ")";
  Print(text);
}

// Text mode prints the summary only for more than one archive, because with a single archive the
// close line already shows the same tally.
void Reporter::Summary(unsigned long archives, const Tally& total, int exit_status) {
  if (json_) {
    JsonLine line("summary");
    line.Unsigned("archives", archives).Unsigned("ok", total.ok).Unsigned("not_ok", total.not_ok);
    line.Unsigned("bytes", total.bytes).Number("exit_status", exit_status);
    Print(line.Finish());
  } else if (archives > 1) {
    Print("in all: " + std::to_string(archives) + " archives, " + TallyText(total));
  }
}

}  // namespace kestrel::tools
