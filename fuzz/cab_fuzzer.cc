// Walks arbitrary bytes as a cabinet. The input may carry following
// cabinets of a set: it is cut at a marker line, the first part becomes the
// archive and the next parts next1.cab and next2.cab beside it, the names
// that the set seeds record as their successors.
#include <string_view>
#include <vector>

#include "fuzz/fuzz_walk.h"

namespace {

constexpr std::string_view kSplit = "\nKESTREL-NEXT-CABINET\n";
const char* const kFollowingNames[] = {"next1.cab", "next2.cab"};

const uint8_t* Bytes(std::string_view part) { return reinterpret_cast<const uint8_t*>(part.data()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t at = rest.find(kSplit); at != std::string_view::npos && parts.size() < 2; at = rest.find(kSplit)) {
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSplit.size());
  }
  parts.push_back(rest);
  for (size_t i = 1; i < parts.size(); ++i) {
    kestrel::fuzz::WriteBesideArchive(kFollowingNames[i - 1], Bytes(parts[i]), parts[i].size());
  }
  kestrel::fuzz::WalkInput(kestrel::fuzz::kCab, "input.cab", Bytes(parts[0]), parts[0].size());
  return 0;
}
