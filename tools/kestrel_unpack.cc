// kestrel-unpack: walks one archive through the library exactly as a scanner
// does (open, first, next until the end, close) and reports every call.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/kestrel.h"
#include "tools/family_sniff.h"
#include "tools/report.h"

namespace {

using kestrel::tools::CallReport;
using kestrel::tools::Reporter;

struct FamilyCalls {
  const char* name;
  KESTREL_HANDLE (*open)(const char*, const char*, unsigned);
  int (*first)(KESTREL_HANDLE, char*, char*);
  int (*next)(KESTREL_HANDLE, char*, char*);
  bool (*close)(KESTREL_HANDLE);
};

const FamilyCalls kFamilies[] = {
    {"arj", ARJ_OpenArchive, ARJ_GetFirstFile, ARJ_GetNextFile, ARJ_CloseArchive},
    {"cab", CABMSCF_OpenArchive, CABMSCF_GetFirstFile, CABMSCF_GetNextFile, CABMSCF_CloseArchive},
    {"rar", RAR_OpenArchive, RAR_GetFirstFile, RAR_GetNextFile, RAR_CloseArchive},
    {"tar", TAR_OpenArchive, TAR_GetFirstFile, TAR_GetNextFile, TAR_CloseArchive},
    {"zip", ZIP_OpenArchive, ZIP_GetFirstFile, ZIP_GetNextFile, ZIP_CloseArchive},
};

constexpr int kExitAllOk = 0;
constexpr int kExitSomeNotOk = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string family = "auto";
  unsigned limit = 0xFFFFFFFFu;
  std::string temp_dir;
  bool keep = false;
  bool json = false;
  std::string archive;
};

int Usage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "kestrel-unpack: %s\n", message);
  std::fprintf(stderr,
               "usage: kestrel-unpack [--family arj|cab|rar|tar|zip|auto] [--limit BYTES]\n"
               "                      [--temp DIR] [--keep] [--json] ARCHIVE\n");
  return kExitUsage;
}

bool ParseLimit(const char* text, unsigned* limit) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value > 0xFFFFFFFFull || text[0] == '-') return false;
  *limit = static_cast<unsigned>(value);
  return true;
}

// Returns -1 when the options are complete, else an exit status.
int ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--family" && has_value) {
      options->family = argv[++i];
    } else if (arg == "--limit" && has_value) {
      if (!ParseLimit(argv[++i], &options->limit)) return Usage("--limit takes a byte count up to 4294967295");
    } else if (arg == "--temp" && has_value) {
      options->temp_dir = argv[++i];
    } else if (arg == "--keep") {
      options->keep = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "-h" || arg == "--help") {
      return Usage(nullptr);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown or incomplete option " + arg).c_str());
    } else if (options->archive.empty()) {
      options->archive = arg;
    } else {
      return Usage("only one archive at a time");
    }
  }
  if (options->archive.empty()) return Usage("no archive given");
  return -1;
}

bool IsBuilt(const std::string& family) {
  const std::string built = "," KESTREL_BUILT_FAMILIES ",";
  return built.find("," + family + ",") != std::string::npos;
}

const FamilyCalls* FindFamily(const std::string& name) {
  for (const FamilyCalls& family : kFamilies) {
    if (name == family.name) return &family;
  }
  return nullptr;
}

std::string MakeWorkDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/kestrel-unpack.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  return buffer.data();
}

long long FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// One get call, reported; its temporary file is removed unless kept.
int ReportCall(const FamilyCalls& family, KESTREL_HANDLE handle, bool first, const Options& options,
               Reporter& reporter) {
  std::vector<char> entry_name(4096, '\0');
  std::vector<char> temp_name(22, '\0');
  CallReport call;
  call.call = first ? "first" : "next";
  call.code = (first ? family.first : family.next)(handle, entry_name.data(), temp_name.data());
  entry_name.back() = '\0';
  temp_name.back() = '\0';
  if (call.code != RESULT_END_OF_ARCHIVE) {
    call.entry = entry_name.data();
    call.temp = temp_name.data();
  }
  const std::string temp_path = options.temp_dir + "/" + call.temp;
  if (!call.temp.empty()) call.size = FileSize(temp_path);
  reporter.Call(call);
  if (!options.keep && call.size >= 0) std::remove(temp_path.c_str());
  return call.code;
}

int Walk(const FamilyCalls& family, Options& options, Reporter& reporter) {
  // Writable and roomy: the ARJ family writes following volume names here.
  std::vector<char> archive_path(options.archive.size() + 4096, '\0');
  std::memcpy(archive_path.data(), options.archive.data(), options.archive.size());
  KESTREL_HANDLE handle = family.open(archive_path.data(), options.temp_dir.c_str(), options.limit);
  if (handle == nullptr) {
    std::fprintf(stderr, "kestrel-unpack: %s: the %s family does not open it\n", options.archive.c_str(),
                 family.name);
    return kExitUsage;
  }
  reporter.Opened(family.name, options.temp_dir);
  int code = ReportCall(family, handle, true, options, reporter);
  // A solid RAR set opened at a later volume answers every call with
  // RESULT_VOLUME_ORDER: nothing further can come.
  while (code != RESULT_END_OF_ARCHIVE && code != RESULT_VOLUME_ORDER) {
    code = ReportCall(family, handle, false, options, reporter);
  }
  const bool closed = family.close(handle);
  reporter.Closed(closed);
  return reporter.AllOk() && closed ? kExitAllOk : kExitSomeNotOk;
}

const FamilyCalls* ChooseFamily(const Options& options) {
  std::string name = options.family;
  if (name == "auto") {
    name = kestrel::tools::SniffFamily(options.archive);
    if (name.empty()) {
      std::fprintf(stderr, "kestrel-unpack: %s: no family recognises this file\n", options.archive.c_str());
      return nullptr;
    }
  }
  const FamilyCalls* family = FindFamily(name);
  if (family == nullptr) {
    std::fprintf(stderr, "kestrel-unpack: unknown family '%s'\n", name.c_str());
  } else if (!IsBuilt(name)) {
    std::fprintf(stderr, "kestrel-unpack: %s: the %s family is not built into this library yet\n",
                 options.archive.c_str(), name.c_str());
    family = nullptr;
  }
  return family;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseOptions(argc, argv, &options);
  if (parsed >= 0) return parsed;
  const FamilyCalls* family = ChooseFamily(options);
  if (family == nullptr) return kExitUsage;

  const bool own_directory = options.temp_dir.empty();
  if (own_directory) {
    options.temp_dir = MakeWorkDirectory();
    if (options.temp_dir.empty()) return Usage("cannot create a temporary directory");
  }
  Reporter reporter(options.json);
  const int status = Walk(*family, options, reporter);
  if (own_directory && !options.keep) rmdir(options.temp_dir.c_str());
  return status;
}
