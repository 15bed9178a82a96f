/*
 * Reads kestrel-unpack's command line with getopt_long into Options and checks each value as it is
 * read. The first bad value prints a usage message and ends parsing with kExitUsage. --help and
 * --version print their text and return kExitAllOk. Otherwise exactly one archive argument must
 * remain, and -1 tells the caller to run. The mode options go through ChooseMode, which remembers
 * whether one was already given so that two different modes are refused.
 */
#include "tools/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "include/kestrel.h"
#include "platform/codepage.h"
#include "tools/family_calls.h"

namespace kestrel::tools {
namespace {

// The upper bound that ParseDepth enforces and that its error message names.
constexpr int kMaxRecursionDepth = 255;

// The short forms; a leading ':' reports a missing value apart from an
// unknown option.
constexpr char kShortOptions[] = ":f:s:t:lko:r::jhV";

// Each long form maps to the same letter as its short form, so one switch handles both spellings.
const option kLongOptions[] = {
    {"family", required_argument, nullptr, 'f'},  {"limit", required_argument, nullptr, 's'},
    {"temp", required_argument, nullptr, 't'},    {"list", no_argument, nullptr, 'l'},
    {"keep", no_argument, nullptr, 'k'},          {"output", required_argument, nullptr, 'o'},
    {"recursive", optional_argument, nullptr, 'r'}, {"json", no_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

constexpr char kHelp[] =
    "Usage: kestrel-unpack [OPTION]... ARCHIVE\n"
    "Walks ARCHIVE through the Kestrel library as a file scanner does: each entry is\n"
    "extracted into a temporary file and reported with its result. ARCHIVE '-' reads\n"
    "standard input.\n"
    "\n"
    "What becomes of the entries (the first is the default):\n"
    "  -l, --list               report them and keep nothing\n"
    "  -o, --output=DIR         keep each one under its own name below DIR\n"
    "  -k, --keep               leave the temporary files in the temporary directory\n"
    "\n"
    "Options:\n"
    "  -f, --family=FAMILY      arj, cab, rar, tar, zip, or auto to choose by the\n"
    "                           file's signature (default)\n"
    "  -s, --limit=BYTES        refuse entries recorded as larger (suffixes K, M, G;\n"
    "                           default 4294967295, the most there is)\n"
    "  -t, --temp=DIR           the temporary directory (default: a new one under\n"
    "                           $TMPDIR, removed afterwards)\n"
    "  -r, --recursive[=DEPTH]  walk archives found inside, DEPTH levels deep\n"
    "                           (default 8)\n"
    "  -j, --json               one JSON object per line\n"
    "  -h, --help               show this help and exit\n"
    "  -V, --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when every entry was extracted, 1 when some entry was refused or\n"
    "failed, 2 for usage errors and for an archive that cannot be read or opened.\n";

// Returns kExitUsage, so callers can hand its result straight back as the exit status.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "kestrel-unpack: %s\nTry 'kestrel-unpack --help' for more information.\n", message.c_str());
  return kExitUsage;
}

int PrintVersion() {
  std::printf("kestrel-unpack (Kestrel) %s\nfamilies: %s\ncode pages: OEM %d, ANSI %d\n", KESTREL_VERSION_STRING,
              KESTREL_BUILT_FAMILIES, platform::OemCodePage(), platform::AnsiCodePage());
  return kExitAllOk;
}

// Digits with an optional binary suffix: "100", "64K", "2M", "1G".
bool ParseLimit(const char* text, unsigned* limit) {
  // A leading digit is required because strtoull also accepts leading spaces and a minus sign,
  // which would wrap "-1" to a huge value.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  // strtoull sets errno to ERANGE when the digits overflow unsigned long long.
  if (errno != 0) return false;
  unsigned long long unit = 1;
  switch (*end) {
    case '\0': break;
    case 'k': case 'K': unit = 1ull << 10; ++end; break;
    case 'm': case 'M': unit = 1ull << 20; ++end; break;
    case 'g': case 'G': unit = 1ull << 30; ++end; break;
    default: return false;
  }
  // Dividing instead of multiplying keeps the check from overflowing. For example, with "4G" the
  // value 4 exceeds 4294967295 / 2^30 = 3 and is refused, while "3G" gives 3221225472. Text after
  // the suffix, as in "64KB", is also refused.
  if (*end != '\0' || value > kNoSizeLimit / unit) return false;
  *limit = static_cast<unsigned>(value * unit);
  return true;
}

// The whole text must be a number from 1 to kMaxRecursionDepth, so "", "0" and "3x" are refused.
bool ParseDepth(const char* text, int* depth) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kMaxRecursionDepth) return false;
  *depth = static_cast<int>(value);
  return true;
}

// The option as the user wrote it, for messages: a long option is named by
// its word, a short one by its letter (it may sit in a cluster).
std::string OptionText(int letter, char** argv) {
  // Uses the argv word just before optind. When it starts with "--", the part before any '=' names
  // the option, so "--limit=9X" gives "--limit". Otherwise the letter is shown.
  const std::string word = argv[optind - 1];
  if (word.rfind("--", 0) == 0) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(letter);
}

bool IsLongOption(const std::string& text) {
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && text == std::string("--") + known.name) return true;
  }
  return false;
}

std::string UnknownOptionMessage(int letter, char** argv) {
  const std::string text = OptionText(letter, argv);
  // getopt_long reports a value given to a no_argument long option, such as "--json=1", as
  // unknown. A word that matches a known long name therefore means the value was the problem.
  if (IsLongOption(text)) return "option '" + text + "' takes no value";
  return "unknown option '" + text + "'";
}

// The modes exclude each other; --list names the default.
int ChooseMode(Mode mode, Options* options, bool* chosen) {
  // Repeating the same mode, as in "-l -l", passes; "-l -k" fails.
  if (*chosen && options->mode != mode) return UsageError("--list, --keep and --output exclude each other");
  options->mode = mode;
  *chosen = true;
  return -1;
}

}  // namespace

int ParseOptions(int argc, char** argv, Options* options) {
  // Silences getopt's own messages so that UsageError writes the only one, and restarts the scan
  // from the first argument.
  opterr = 0;
  optind = 1;
  bool mode_chosen = false;
  for (;;) {
    const int letter = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (letter == -1) break;
    int status = -1;
    switch (letter) {
      case 'f':
        options->family = optarg;
        // "auto" is accepted without a lookup; the family is then chosen from the file's signature
        // when the tool runs.
        if (options->family != "auto" && FindFamily(options->family) == nullptr) {
          status = UsageError("unknown family '" + options->family + "' (arj, cab, rar, tar, zip or auto)");
        }
        break;
      case 's':
        if (!ParseLimit(optarg, &options->limit)) status = UsageError("--limit takes a byte count up to 4294967295");
        break;
      case 't': options->temp_dir = optarg; break;
      case 'l': status = ChooseMode(Mode::kList, options, &mode_chosen); break;
      case 'k': status = ChooseMode(Mode::kKeep, options, &mode_chosen); break;
      case 'o':
        status = ChooseMode(Mode::kOutput, options, &mode_chosen);
        options->output_dir = optarg;
        if (options->output_dir.empty()) status = UsageError("--output needs a directory");
        break;
      case 'r':
        // A bare -r means the default depth. An optional value is only seen when attached, as in
        // "-r3" or "--recursive=3".
        options->recursion_depth = kDefaultRecursionDepth;
        if (optarg != nullptr && !ParseDepth(optarg, &options->recursion_depth)) {
          status = UsageError("--recursive takes a depth from 1 to " + std::to_string(kMaxRecursionDepth));
        }
        break;
      case 'j': options->json = true; break;
      case 'h': std::fputs(kHelp, stdout); return kExitAllOk;
      case 'V': return PrintVersion();
      // getopt_long returns ':' for a missing value only because kShortOptions starts with ':'.
      case ':': status = UsageError("option '" + OptionText(optopt, argv) + "' needs a value"); break;
      default: status = UsageError(UnknownOptionMessage(optopt, argv)); break;
    }
    // A status of 0 or more ends parsing at the first problem.
    if (status >= 0) return status;
  }
  // Exactly one non-option argument must remain after the options.
  if (optind == argc) return UsageError("no archive given");
  if (optind + 1 < argc) return UsageError("only one archive at a time");
  options->archive = argv[optind];
  // "-" stays as the archive name and stands for standard input.
  if (options->archive.empty()) return UsageError("the archive's name is empty");
  return -1;
}

}  // namespace kestrel::tools
