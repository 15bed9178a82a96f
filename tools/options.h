// kestrel-unpack's command line.
#pragma once

#include <string>

namespace kestrel::tools {

constexpr int kExitAllOk = 0;
constexpr int kExitSomeNotOk = 1;
constexpr int kExitUsage = 2;  // also an archive that cannot be read or opened

// What becomes of each extracted entry.
enum class Mode {
  kList,    // reported, then its temporary file is removed
  kKeep,    // reported; its temporary file stays
  kOutput,  // reported and moved to its own name below the output directory
};

constexpr int kDefaultRecursionDepth = 8;
constexpr unsigned kNoSizeLimit = 0xFFFFFFFFu;
constexpr char kStandardInput[] = "-";

struct Options {
  std::string family = "auto";
  unsigned limit = kNoSizeLimit;
  std::string temp_dir;  // empty: a fresh directory of the tool's own
  Mode mode = Mode::kList;
  std::string output_dir;
  int recursion_depth = 0;  // how deep archives inside are walked; 0: not at all
  bool json = false;
  std::string archive;  // kStandardInput for standard input
};

// Parses the command line. Returns -1 when the tool should run, else the
// exit status (after --help, --version or a usage error, already printed).
int ParseOptions(int argc, char** argv, Options* options);

}  // namespace kestrel::tools
