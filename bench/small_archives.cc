// Opens, walks and closes many tiny archives in one process, through
// libkestrel and through the peers' libraries, in interleaved rounds, and
// prints archives per second and the time of one open for each side.
//
//   small_archives FAMILY LIST TEMP_DIR ROUNDS [SIDE]
//
// With SIDE (kestrel, libarchive or libmspack) only that side runs: for
// profiling.
// FAMILY is arj, cab, rar, tar or zip (libkestrel's family); LIST names one
// archive per line. Every side does the same work per archive: open it, and
// for every file entry create a new file in TEMP_DIR, write the entry's
// decoded data into it, close it, then delete it (as a scanner would once it
// has looked at it); then close the archive.
//
// Built by bench/small.py with the host tool's table of the four calls
// (tools/family_calls.cc); not part of the library or the tests.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "include/kestrel.h"
#include "tools/family_calls.h"

namespace {

using kestrel::tools::FamilyCalls;
using kestrel::tools::FindFamily;
using Clock = std::chrono::steady_clock;

constexpr unsigned kSizeLimit = 1u << 20;
constexpr size_t kArchivePathRoom = 4096;  // the ARJ family may write a volume name there
constexpr size_t kDataBufferSize = 64 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What one walk over every archive did and how long it took.
struct Tally {
  unsigned long entries = 0;
  unsigned long long bytes = 0;
  unsigned long failures = 0;  // entries or archives the side could not handle
  double open_seconds = 0;     // spent in the open calls alone
  double total_seconds = 0;
  double cpu_seconds = 0;      // processor time of the walk, which a busy machine disturbs less
};

struct Side {
  std::string label;
  std::string work;  // one line: what the side does per archive
  // verify: also count the bytes written (the warm-up walk, untimed).
  std::function<void(const std::string& archive, Tally*, bool verify)> walk;
};

unsigned long long FileSize(const char* path) {
  struct stat facts;
  return stat(path, &facts) == 0 ? static_cast<unsigned long long>(facts.st_size) : 0;
}

// ---- libkestrel ----

void WalkWithKestrel(const FamilyCalls& family, const std::string& temp_dir, const std::string& archive,
                     Tally* tally, bool verify) {
  std::vector<char> path(archive.size() + kArchivePathRoom, '\0');
  std::memcpy(path.data(), archive.data(), archive.size());
  const Clock::time_point start = Clock::now();
  KESTREL_HANDLE handle = family.open(path.data(), temp_dir.c_str(), kSizeLimit);
  tally->open_seconds += Seconds(Clock::now() - start);
  if (handle == nullptr) {
    ++tally->failures;
    return;
  }
  char entry_name[KESTREL_ENTRY_NAME_CAPACITY];
  char temp_name[KESTREL_TEMP_NAME_CAPACITY];
  for (int code = family.first(handle, entry_name, temp_name); code != RESULT_END_OF_ARCHIVE;
       code = family.next(handle, entry_name, temp_name)) {
    if (code == RESULT_VOLUME_ORDER) break;
    const std::string temp_path = temp_dir + "/" + temp_name;
    if (code == RESULT_OK) {
      ++tally->entries;
      if (verify) tally->bytes += FileSize(temp_path.c_str());
    } else {
      ++tally->failures;
    }
    unlink(temp_path.c_str());
  }
  if (!family.close(handle)) ++tally->failures;
}

// ---- libarchive ----

// A new file in the temporary directory, written as the library hands the
// data out, closed and deleted.
bool ExtractCurrentEntry(struct archive* reader, const std::string& path, std::vector<char>& buffer,
                         unsigned long long* bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (;;) {
    const la_ssize_t count = archive_read_data(reader, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0 || write(fd, buffer.data(), static_cast<size_t>(count)) != count) {
      ok = false;
      break;
    }
    *bytes += static_cast<unsigned long long>(count);
  }
  ok = close(fd) == 0 && ok;
  unlink(path.c_str());
  return ok;
}

void WalkWithLibarchive(const std::string& family, const std::string& temp_dir, const std::string& archive,
                        Tally* tally) {
  static std::vector<char> buffer(kDataBufferSize);
  static unsigned long counter = 0;
  const Clock::time_point start = Clock::now();
  struct archive* reader = archive_read_new();
  if (family == "zip") {
    archive_read_support_format_zip(reader);
  } else if (family == "tar") {
    archive_read_support_format_tar(reader);
    archive_read_support_filter_gzip(reader);
  } else if (family == "cab") {
    archive_read_support_format_cab(reader);
  } else if (family == "rar") {
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
  }
  const int opened = archive_read_open_filename(reader, archive.c_str(), kDataBufferSize);
  tally->open_seconds += Seconds(Clock::now() - start);
  if (opened != ARCHIVE_OK) {
    ++tally->failures;
    archive_read_free(reader);
    return;
  }
  struct archive_entry* entry = nullptr;
  int status;
  while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const std::string path = temp_dir + "/peer" + std::to_string(counter++) + ".tmp";
    if (ExtractCurrentEntry(reader, path, buffer, &tally->bytes)) {
      ++tally->entries;
    } else {
      ++tally->failures;
    }
  }
  if (status != ARCHIVE_EOF) ++tally->failures;
  archive_read_free(reader);
}

// ---- libmspack ----

void WalkWithLibmspack(const std::string& temp_dir, const std::string& archive, Tally* tally) {
  static unsigned long counter = 0;
  const Clock::time_point start = Clock::now();
  mscab_decompressor* decompressor = mspack_create_cab_decompressor(nullptr);
  mscabd_cabinet* cabinet = decompressor->open(decompressor, archive.c_str());
  tally->open_seconds += Seconds(Clock::now() - start);
  if (cabinet == nullptr) {
    ++tally->failures;
    mspack_destroy_cab_decompressor(decompressor);
    return;
  }
  for (mscabd_file* file = cabinet->files; file != nullptr; file = file->next) {
    const std::string path = temp_dir + "/peer" + std::to_string(counter++) + ".tmp";
    if (decompressor->extract(decompressor, file, path.c_str()) == MSPACK_ERR_OK) {
      ++tally->entries;
      tally->bytes += file->length;
    } else {
      ++tally->failures;
    }
    unlink(path.c_str());
  }
  decompressor->close(decompressor, cabinet);
  mspack_destroy_cab_decompressor(decompressor);
}

std::vector<Side> SidesFor(const std::string& family, const std::string& temp_dir) {
  std::vector<Side> sides;
  const FamilyCalls* kestrel = FindFamily(family);
  sides.push_back({"kestrel",
                   std::string("libkestrel: ") + family + " open, get first/next (each entry to a new temporary "
                   "file, which the bench deletes), close",
                   [kestrel, temp_dir](const std::string& archive, Tally* tally, bool verify) {
                     WalkWithKestrel(*kestrel, temp_dir, archive, tally, verify);
                   }});
  if (family == "zip" || family == "tar" || family == "cab" || family == "rar") {
    sides.push_back({"libarchive",
                     "libarchive: archive_read_new with this format (and gzip) only, open_filename, "
                     "next_header; each file entry: open(O_CREAT|O_EXCL), read_data 64 KiB at a time, "
                     "write, close, unlink; archive_read_free",
                     [family, temp_dir](const std::string& archive, Tally* tally, bool) {
                       WalkWithLibarchive(family, temp_dir, archive, tally);
                     }});
  }
  if (family == "cab") {
    sides.push_back({"libmspack",
                     "libmspack: create decompressor (default system), open, extract each file to a new "
                     "path, unlink, close, destroy",
                     [temp_dir](const std::string& archive, Tally* tally, bool) {
                       WalkWithLibmspack(temp_dir, archive, tally);
                     }});
  }
  return sides;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s FAMILY LIST TEMP_DIR ROUNDS [SIDE]\n", argv[0]);
    return 2;
  }
  const std::string family = argv[1];
  const std::string temp_dir = argv[3];
  const int rounds = std::max(1, std::atoi(argv[4]));
  if (FindFamily(family) == nullptr) {
    std::fprintf(stderr, "small_archives: unknown family '%s'\n", family.c_str());
    return 2;
  }
  std::vector<std::string> archives;
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) archives.push_back(line);
  }
  if (archives.empty()) {
    std::fprintf(stderr, "small_archives: no archives in %s\n", argv[2]);
    return 2;
  }

  std::vector<Side> sides = SidesFor(family, temp_dir);
  if (argc == 6) {
    sides.erase(std::remove_if(sides.begin(), sides.end(), [&](const Side& side) { return side.label != argv[5]; }),
                sides.end());
    if (sides.empty()) {
      std::fprintf(stderr, "small_archives: no side '%s' for %s\n", argv[5], family.c_str());
      return 2;
    }
  }
  std::vector<std::vector<Tally>> tallies(sides.size());
  // One warm-up walk per side that also counts what was written, then the
  // rounds, the sides taking turns.
  std::vector<Tally> checked(sides.size());
  for (int round = -1; round < rounds; ++round) {
    for (size_t s = 0; s < sides.size(); ++s) {
      Tally tally;
      const bool verify = round < 0;
      const Clock::time_point start = Clock::now();
      const double cpu_start = ProcessorSeconds();
      for (const std::string& archive : archives) sides[s].walk(archive, &tally, verify);
      tally.cpu_seconds = ProcessorSeconds() - cpu_start;
      tally.total_seconds = Seconds(Clock::now() - start);
      if (verify) {
        checked[s] = tally;
      } else {
        tallies[s].push_back(tally);
      }
    }
  }

  const size_t count = archives.size();
  std::vector<double> rates(sides.size()), cpu_rates(sides.size());
  for (size_t s = 0; s < sides.size(); ++s) {
    std::vector<double> totals, opens, cpus;
    for (const Tally& t : tallies[s]) {
      totals.push_back(t.total_seconds);
      opens.push_back(t.open_seconds);
      cpus.push_back(t.cpu_seconds);
    }
    const Tally& last = checked[s];
    const double total = Median(totals);
    const double cpu = Median(cpus);
    rates[s] = static_cast<double>(count) / total;
    cpu_rates[s] = static_cast<double>(count) / cpu;
    std::printf("  %-10s %8.0f archives/s   %7.1f us per archive (cpu %6.1f us)   %6.1f us per open   "
                "(a walk: %lu entries, %llu bytes, %lu failures)\n",
                sides[s].label.c_str(), rates[s], total / count * 1e6, cpu / count * 1e6, Median(opens) / count * 1e6,
                last.entries, last.bytes, last.failures);
  }
  for (size_t s = 1; s < sides.size() && sides[0].label == "kestrel"; ++s) {
    std::printf("  kestrel rate / %s rate = %.2f (in processor time %.2f)\n", sides[s].label.c_str(),
                rates[0] / rates[s], cpu_rates[0] / cpu_rates[s]);
  }
  if (argc == 5 && sides.size() == 1) {
    std::printf("  no peer: the distribution has no other library that reads this format to link against\n");
  }
  std::printf("  what each side does per archive:\n");
  for (const Side& side : sides) std::printf("    %s\n", side.work.c_str());
  return 0;
}
