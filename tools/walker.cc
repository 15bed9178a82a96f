/*
 * Runs the library's open, first, next and close calls for one archive at a time. Walk reports
 * each call and collects archives found inside. Only after closing the handle does it pass each of
 * them to WalkFound, which opens it and walks it in turn. Each successful extraction goes through
 * ClassifyNested and is either queued or handed to Dispose, which removes it, keeps it or moves it
 * into the output tree by mode. The archive and entry counts and total_ accumulate across the
 * whole walk.
 */
#include "tools/walker.h"

#include <cstring>

#include "tools/family_sniff.h"
#include "tools/host_os.h"
#include "tools/progress.h"

namespace kestrel::tools {
namespace {

// Room behind the archive path: the ARJ family writes the names of following
// volumes into this buffer.
constexpr size_t kArchivePathRoom = 4096;

// For example, outer "" with entry "a.zip" gives "a.zip", and outer "a.zip" with entry "b.txt"
// gives "a.zip/b.txt".
std::string JoinPath(const std::string& outer, const std::string& entry) {
  return outer.empty() ? entry : outer + "/" + entry;
}

}  // namespace

bool Walker::WalkTop(const FamilyCalls& family, const std::string& file) {
  Pending top;
  top.family = &family;
  top.file = file;
  OpenArchive opened = Open(top);
  if (opened.handle == nullptr) return false;
  Destination destination;
  // The root destination is an empty TreePath, set only when there is an output tree.
  if (tree_ != nullptr) destination.within = TreePath();
  Walk(top, opened, destination);
  return true;
}

Walker::OpenArchive Walker::Open(const Pending& archive) const {
  OpenArchive opened;
  // The file name is followed by 4096 zero bytes, so it stays terminated. This vector must live in
  // OpenArchive until the close.
  opened.path.assign(archive.file.size() + kArchivePathRoom, '\0');
  std::memcpy(opened.path.data(), archive.file.data(), archive.file.size());
  opened.handle = archive.family->open(opened.path.data(), settings_.temp_dir.c_str(), settings_.limit);
  return opened;
}

void Walker::Walk(const Pending& archive, OpenArchive& opened, const Destination& destination) {
  ++archives_;
  ArchiveReport report;
  report.path = archive.path;
  report.depth = archive.depth;
  report.family = archive.family->name;
  report.file = archive.file;
  report.temp_dir = settings_.temp_dir;
  report.output = destination.within;
  reporter_.Opened(report);

  Tally tally;
  std::vector<Pending> found;
  // The first call uses first, and every later one uses next. Only END_OF_ARCHIVE or VOLUME_ORDER
  // end the loop.
  int code = Call(opened.handle, true, archive, destination, &tally, &found);
  // A solid RAR set opened at a later volume answers every call with
  // RESULT_VOLUME_ORDER: nothing further can come.
  while (code != RESULT_END_OF_ARCHIVE && code != RESULT_VOLUME_ORDER) {
    code = Call(opened.handle, false, archive, destination, &tally, &found);
  }
  const bool closed = archive.family->close(opened.handle);
  opened.handle = nullptr;
  // Once any close fails, all_closed_ stays false for the rest of the walk.
  all_closed_ = all_closed_ && closed;
  total_.Add(tally);
  reporter_.Closed(report, closed, tally);

  // Each of these may open and walk further archives itself.
  for (const Pending& inner : found) WalkFound(inner);
}

void Walker::WalkFound(const Pending& found) {
  OpenArchive opened = Open(found);
  if (opened.handle == nullptr) {
    // Only its first bytes looked like an archive: it is an ordinary entry.
    ArchiveReport report;
    report.path = found.path;
    report.depth = found.depth;
    report.family = found.family->name;
    report.file = found.file;
    const std::optional<Placement> placement = Dispose(found.file, found.outer, found.entry, found.temp);
    if (placement && !placement->ok) ++total_.not_ok;
    reporter_.NotOpened(report, placement);
    return;
  }
  Destination destination = found.outer;
  // Makes a directory named after the nested archive for its entries. On failure, within is
  // nullopt and the error is carried so each entry's Dispose reports it.
  if (tree_ != nullptr && found.outer.within) {
    const Placement directory = tree_->MakeDirectory(*found.outer.within, found.entry, found.temp);
    destination.within = directory.ok ? std::optional<TreePath>(directory.path) : std::nullopt;
    destination.error = directory.error;
  }
  Walk(found, opened, destination);
  // Once the nested archive has been walked, its temporary file is removed unless in keep mode.
  if (settings_.mode != Mode::kKeep) host::RemoveFile(found.file);
}

Nested Walker::ClassifyNested(const std::string& temp_path, int depth, const FamilyCalls** family) const {
  // A max_depth of 0 skips sniffing entirely.
  if (settings_.max_depth == 0) return Nested::kNone;
  const std::string name = SniffFamily(temp_path);
  if (name.empty() || !IsBuilt(name)) return Nested::kNone;
  *family = FindFamily(name);
  // depth is that of the holding archive. With max_depth 2, entries of archives at depth 0 or 1
  // are walked (becoming depth 1 or 2), while those inside a depth-2 archive hit the limit.
  return depth < settings_.max_depth ? Nested::kWalk : Nested::kDepthLimit;
}

std::optional<Placement> Walker::Dispose(const std::string& temp_path, const Destination& destination,
                                         const std::string& entry, const std::string& temp) {
  switch (settings_.mode) {
    case Mode::kList: host::RemoveFile(temp_path); return std::nullopt;
    case Mode::kKeep: return std::nullopt;
    case Mode::kOutput: break;
  }
  Placement placement;
  if (destination.within) {
    placement = tree_->PlaceFile(temp_path, *destination.within, entry, temp);
  } else {
    // Without a directory, the placement fails with the error from making it.
    placement.error = destination.error;
  }
  // A file that could not be placed is removed from the temporary directory.
  if (!placement.ok) host::RemoveFile(temp_path);
  return placement;
}

int Walker::Call(KESTREL_HANDLE handle, bool first, const Pending& archive, const Destination& destination,
                 Tally* tally, std::vector<Pending>* found) {
  char entry_name[KESTREL_ENTRY_NAME_CAPACITY] = {};
  char temp_name[KESTREL_TEMP_NAME_CAPACITY] = {};
  CallReport call;
  call.call = first ? "first" : "next";
  call.code = (first ? archive.family->first : archive.family->next)(handle, entry_name, temp_name);
  // Forces a terminator in case the library filled the buffer without one.
  entry_name[sizeof entry_name - 1] = '\0';
  temp_name[sizeof temp_name - 1] = '\0';
  call.depth = archive.depth;
  if (call.code == RESULT_END_OF_ARCHIVE) {
    reporter_.Call(call);
    return call.code;
  }
  call.entry = entry_name;
  call.temp = temp_name;
  call.path = JoinPath(archive.path, call.entry);
  const std::string temp_path = settings_.temp_dir + "/" + call.temp;
  if (!call.temp.empty()) call.size = host::FileSize(temp_path);

  // A failed call counts as not ok, and whatever file it left is removed unless in keep mode.
  if (call.code != RESULT_OK) {
    ++tally->not_ok;
    // What a failed extraction left behind is no entry.
    if (call.size >= 0 && settings_.mode != Mode::kKeep) host::RemoveFile(temp_path);
  } else {
    const FamilyCalls* inner_family = nullptr;
    call.nested = ClassifyNested(temp_path, archive.depth, &inner_family);
    if (call.nested == Nested::kWalk) {
      found->push_back({inner_family, temp_path, call.path, archive.depth + 1, destination, call.entry, call.temp});
    } else {
      call.placement = Dispose(temp_path, destination, call.entry, call.temp);
    }
    // Queued archives and list or keep modes have no placement, so they count as ok along with
    // their size.
    if (call.placement && !call.placement->ok) {
      ++tally->not_ok;
    } else {
      ++tally->ok;
      if (call.size > 0) tally->bytes += static_cast<unsigned long long>(call.size);
    }
  }
  reporter_.Call(call);
  ++entries_;
  // The byte figure is the total from closed archives plus this archive's tally so far.
  progress_.Update(entries_, total_.bytes + tally->bytes, call.path);
  return call.code;
}

}  // namespace kestrel::tools
