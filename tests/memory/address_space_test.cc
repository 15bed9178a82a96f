// Every family walks every archive the tests make, and every archive beside
// the repository, to its end inside an address space of 512 MiB: the size
// of a modest host process. Each walk runs in a child process with that
// limit, so that a walk killed or aborted for want of memory names its
// archive instead of taking the test down. A family that survives a refused
// allocation still loses entries, so the codes of the walk must also be
// those of a walk with room to spare. Entries are extracted without a size
// limit, so that every decoder works at full stretch.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

constexpr rlim_t kHostAddressSpace = rlim_t{512} << 20;
// Room for the largest dictionary any entry can claim.
constexpr rlim_t kRoomToSpare = rlim_t{8} << 30;
constexpr unsigned kNoLimit = 0xFFFFFFFFu;
// Far above any archive's entry count here; a walk that is still going
// never ends.
constexpr int kMaxCalls = 100000;

// How a child's walk ended, told by its exit status.
enum ChildExit { kReachedEnd = 0, kNotOpened = 1, kEndless = 2, kNoLimitSet = 3 };

struct NamedFamily {
  const char* name;
  const FamilyExports* exports;
};

void PrintTo(const NamedFamily& family, std::ostream* out) { *out << family.name; }

// The regular files below dir, at any depth.
void CollectFiles(const std::string& dir, std::vector<std::string>* files) {
  for (const std::string& name : ListDirectory(dir)) {
    const std::string path = dir + "/" + name;
    const Kind kind = KindOf(path);
    if (kind == Kind::kDirectory) CollectFiles(path, files);
    if (kind == Kind::kFile) files->push_back(path);
  }
}

std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> files;
  CollectFiles(dir, &files);
  std::sort(files.begin(), files.end());
  return files;
}

// The child's side: open, first, next until the end, deleting each
// temporary file as a host does, close. Each code goes down the pipe.
[[noreturn]] void WalkInChild(const FamilyExports& family, const std::string& archive, const std::string& temp_dir,
                              rlim_t address_space, int pipe) {
  const rlimit limit = {address_space, address_space};
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(kNoLimitSet);
  // Writable and roomy: a family may write a following volume's name here.
  std::vector<char> path(archive.begin(), archive.end());
  path.resize(archive.size() + 4096, '\0');
  KESTREL_HANDLE handle = family.open(path.data(), temp_dir.c_str(), kNoLimit);
  if (handle == nullptr) _exit(kNotOpened);
  char entry_name[4096];
  char temp_name[22];
  ChildExit result = kEndless;
  for (int call = 0; call < kMaxCalls && result == kEndless; ++call) {
    temp_name[0] = '\0';
    const int code = (call == 0 ? family.first : family.next)(handle, entry_name, temp_name);
    if (temp_name[0] != '\0') std::remove((temp_dir + "/" + temp_name).c_str());
    if (write(pipe, &code, sizeof code) != sizeof code) break;
    if (code == RESULT_END_OF_ARCHIVE || code == RESULT_VOLUME_ORDER) result = kReachedEnd;
  }
  family.close(handle);
  _exit(result);
}

struct ChildWalk {
  std::string fault;  // "" when the walk went to its end or did not open
  std::vector<int> codes;
};

ChildWalk WalkInChildProcess(const FamilyExports& family, const std::string& archive, rlim_t address_space) {
  ChildWalk walk;
  ScratchDir temp;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {"cannot make a pipe", {}};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return {"cannot fork", {}};
  if (child == 0) {
    close(pipe_ends[0]);
    WalkInChild(family, archive, temp.path(), address_space, pipe_ends[1]);
  }
  close(pipe_ends[1]);
  int code = 0;
  while (read(pipe_ends[0], &code, sizeof code) == sizeof code) walk.codes.push_back(code);
  close(pipe_ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return {"lost the child", walk.codes};
  if (WIFSIGNALED(status)) {
    walk.fault = std::string("killed by ") + strsignal(WTERMSIG(status));
    return walk;
  }
  switch (WEXITSTATUS(status)) {
    case kReachedEnd: case kNotOpened: break;
    case kEndless: walk.fault = "no end within " + std::to_string(kMaxCalls) + " calls"; break;
    case kNoLimitSet: walk.fault = "cannot limit the address space"; break;
    default: walk.fault = "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  return walk;
}

std::string CodeList(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) text += (text.empty() ? "" : " ") + std::to_string(code);
  return "[" + text + "]";
}

// What went wrong with the walk of archive within a host's address space,
// or "" when nothing did.
std::string FaultUnderHostLimit(const FamilyExports& family, const std::string& archive) {
  const ChildWalk host = WalkInChildProcess(family, archive, kHostAddressSpace);
  if (!host.fault.empty()) return host.fault;
  const ChildWalk roomy = WalkInChildProcess(family, archive, kRoomToSpare);
  if (!roomy.fault.empty()) return roomy.fault + " even with room to spare";
  if (host.codes != roomy.codes) {
    return "codes " + CodeList(host.codes) + " in 512 MiB, " + CodeList(roomy.codes) + " with room to spare";
  }
  return "";
}

class AddressSpaceTest : public testing::TestWithParam<NamedFamily> {
 protected:
  void WalkEvery(const std::vector<std::string>& archives) {
    for (const std::string& archive : archives) {
      const std::string fault = FaultUnderHostLimit(*GetParam().exports, archive);
      if (!fault.empty()) ADD_FAILURE() << GetParam().name << " walking " << archive << ": " << fault;
    }
  }
};

TEST_P(AddressSpaceTest, WalksEveryMadeFixture) {
  const std::vector<std::string> archives = FilesBelow(FixtureDir());
  ASSERT_FALSE(archives.empty()) << "no fixtures in " << FixtureDir();
  WalkEvery(archives);
}

TEST_P(AddressSpaceTest, WalksEverySharedArchive) {
  const std::string shared = SharedFixtureRoot();
  if (shared.empty()) GTEST_SKIP() << "no shared fixtures beside the repository";
  WalkEvery(FilesBelow(shared));
}

INSTANTIATE_TEST_SUITE_P(Families, AddressSpaceTest,
                         testing::Values(NamedFamily{"ARJ", &kArjExports}, NamedFamily{"CABMSCF", &kCabExports},
                                         NamedFamily{"RAR", &kRarExports}, NamedFamily{"TAR", &kTarExports},
                                         NamedFamily{"ZIP", &kZipExports}),
                         [](const testing::TestParamInfo<NamedFamily>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::test
