/*
 * Extends an open cabinet set for a file whose folder runs past the first cabinet. Each step
 * builds the next path beside the archive, rejects a file already seen by identity, opens it,
 * checks its records and appends it, until the joined folder ends or a step fails.
 */
#include "cab/cabinet_set.h"

#include <vector>

#include "cab/cabinet_path.h"
#include "platform/file_identity.h"

namespace kestrel::cab {
namespace {

const char* NextCabinetName(const mscabd_cabinet& cabinet) {
  if (!(cabinet.flags & MSCAB_HDR_NEXTCAB) || cabinet.nextname == nullptr || cabinet.nextname[0] == '\0') {
    return nullptr;
  }
  return cabinet.nextname;
}

bool AlreadyInSet(const std::vector<platform::FileIdentity>& set, const platform::FileIdentity& file) {
  for (const platform::FileIdentity& member : set) {
    if (member == file) return true;
  }
  return false;
}

// The joined folder runs on only when the appended cabinet holds nothing
// but it and it runs on again; a cabinet with more folders ends it.
bool SpanningFolderRunsOn(const ContinuationFacts& appended) {
  return appended.folder_count == 1 && appended.LastFolderRunsOn();
}

}  // namespace

SetWalkEnd AppendFollowingCabinets(CabHandle& cab) {
  mscab_decompressor* decompressor = cab.decompressor;
  std::vector<platform::FileIdentity> members;
  platform::FileIdentity identity;
  // The archive is a member only when its identity can be read; a name leading back to it then
  // ends the walk.
  if (platform::GetFileIdentity(cab.archive_path, &identity)) members.push_back(identity);

  mscabd_cabinet* current = cab.first_cabinet;
  for (const char* next_name = NextCabinetName(*current); next_name != nullptr;
       next_name = NextCabinetName(*current)) {
    // Linked before its path is built, so a failed step's node stays until the handle closes.
    CabinetPathNode* node = cab.AppendPathNode();
    if (node == nullptr) return SetWalkEnd::kNoMemory;
    if (!BuildFollowingCabinetPath(cab.archive_path, next_name, node->path, sizeof node->path)) {
      return SetWalkEnd::kStoppedShort;
    }
    if (!platform::GetFileIdentity(node->path, &identity) || AlreadyInSet(members, identity)) {
      return SetWalkEnd::kStoppedShort;
    }
    mscabd_cabinet* added = decompressor->open(decompressor, node->path);
    if (added == nullptr) return SetWalkEnd::kStoppedShort;
    ContinuationFacts facts;
    if (!LoadContinuationFacts(cab.file_system, node->path, *added, &facts) ||
        decompressor->append(decompressor, current, added) != MSPACK_ERR_OK) {
      // Only a cabinet not yet appended is closed here; appended ones are freed with the first.
      decompressor->close(decompressor, added);
      return SetWalkEnd::kStoppedShort;
    }
    members.push_back(identity);
    current = added;
    if (!SpanningFolderRunsOn(facts)) return SetWalkEnd::kResolved;
  }
  // Reached when the last cabinet names no next one while the folder still runs on.
  return SetWalkEnd::kStoppedShort;
}

}  // namespace kestrel::cab
