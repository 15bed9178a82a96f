// kestrel-unpack: walks one archive through the library exactly as a scanner
// does (open, first, next until the end, close) and reports every call;
// optionally keeps the entries below a directory and walks archives found
// inside.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/family_calls.h"
#include "tools/family_sniff.h"
#include "tools/host_os.h"
#include "tools/options.h"
#include "tools/output_tree.h"
#include "tools/progress.h"
#include "tools/report.h"
#include "tools/walker.h"

namespace {

using namespace kestrel::tools;

// Standard input is copied here, inside the temporary directory, under a name
// no family uses for its temporary files.
constexpr char kStandardInputCopy[] = "kestrel-unpack-stdin";

int Fail(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "kestrel-unpack: %s: %s\n", subject.c_str(), message.c_str());
  return kExitUsage;
}

// What the run made for itself and removes at the end.
struct Scratch {
  std::string work_dir;  // the tool's own temporary directory, if it made one
  std::string input_copy;
  bool keep_work_dir = false;
  ~Scratch() {
    if (!input_copy.empty()) host::RemoveFile(input_copy);
    if (!work_dir.empty() && !keep_work_dir) host::RemoveEmptyDirectory(work_dir);
  }
};

// Every check that can fail before the walk, each with the system's reason.
int Prepare(const Options& options, Scratch* scratch, WalkSettings* settings, std::unique_ptr<OutputTree>* tree,
            std::string* archive_file) {
  if (options.archive != kStandardInput) {
    if (const host::Error error = host::CheckReadableFile(options.archive)) {
      return Fail(options.archive, host::ErrorText(error));
    }
    *archive_file = options.archive;
  }
  if (!options.temp_dir.empty()) {
    if (const host::Error error = host::CheckWritableDirectory(options.temp_dir)) {
      return Fail("--temp " + options.temp_dir, host::ErrorText(error));
    }
    settings->temp_dir = options.temp_dir;
  } else {
    if (const host::Error error = host::MakeWorkDirectory(&scratch->work_dir)) {
      return Fail("cannot make a temporary directory", host::ErrorText(error));
    }
    scratch->keep_work_dir = options.mode == Mode::kKeep;
    settings->temp_dir = scratch->work_dir;
  }
  if (options.mode == Mode::kOutput) {
    host::Error error = host::MakeDirectories(options.output_dir);
    if (error == 0) error = host::CheckWritableDirectory(options.output_dir);
    if (error == 0) error = OutputTree::Open(options.output_dir, tree);
    if (error != 0) return Fail("--output " + options.output_dir, host::ErrorText(error));
  }
  if (options.archive == kStandardInput) {
    scratch->input_copy = settings->temp_dir + "/" + kStandardInputCopy;
    if (const host::Error error = host::CopyStandardInputTo(scratch->input_copy)) {
      scratch->input_copy.clear();  // not ours to remove
      return Fail("standard input", host::ErrorText(error));
    }
    *archive_file = scratch->input_copy;
  }
  return -1;
}

const FamilyCalls* ChooseFamily(const Options& options, const std::string& file, const std::string& shown) {
  std::string name = options.family;
  if (name == "auto") {
    name = SniffFamily(file);
    if (name.empty()) {
      Fail(shown, "no family recognises this file");
      return nullptr;
    }
  }
  if (!IsBuilt(name)) {
    Fail(shown, "the " + name + " family is not built into this library yet");
    return nullptr;
  }
  return FindFamily(name);
}

int Run(const Options& options) {
  Scratch scratch;
  WalkSettings settings;
  settings.limit = options.limit;
  settings.mode = options.mode;
  settings.max_depth = options.recursion_depth;
  std::unique_ptr<OutputTree> tree;
  std::string file;
  if (const int status = Prepare(options, &scratch, &settings, &tree, &file); status >= 0) return status;

  const std::string shown = options.archive == kStandardInput ? "standard input" : options.archive;
  const FamilyCalls* family = ChooseFamily(options, file, shown);
  if (family == nullptr) return kExitUsage;

  Progress progress(!options.json && host::IsTerminal(stderr), stderr, host::IsTerminal(stdout));
  Reporter reporter(options.json, &progress);
  Walker walker(settings, reporter, progress, tree.get());
  if (!walker.WalkTop(*family, file)) {
    return Fail(shown, std::string("the ") + family->name + " family does not open it");
  }
  const int status = walker.total().not_ok == 0 && walker.all_closed() ? kExitAllOk : kExitSomeNotOk;
  reporter.Summary(walker.archives(), walker.total(), status);
  progress.Hide();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, &options); status >= 0) return status;
  return Run(options);
}
