// The data a link entry is given: the text of its target as the archive
// stores it. A RAR 5.0 archive keeps the target in the entry's header, in
// UTF-8, which the library hands out decoded; a RAR 2.x/3.x archive keeps
// it as the entry's stored data, which the library does not hand out and
// which is read from the entry's block.
#pragma once

#include <cstddef>
#include <string>

#include "rar/rar_block_finder.h"
#include "rar/unrar_dll.h"

namespace kestrel::rar {

// What the library's header says an entry refers to.
enum RedirectionType : unsigned {
  kNoRedirection = 0,
  kUnixSymlink = 1,
  kWindowsSymlink = 2,
  kWindowsJunction = 3,
  kHardLink = 4,   // another entry's data, by its name
  kFileCopy = 5,   // another entry's data, by its name
};

// Longest target text a link entry is given, in bytes: a path the host
// could hold.
constexpr size_t kMaxLinkTargetLength = 4095;
// Room for a target the library decodes, with one unit more than kept so
// that a longer one shows.
constexpr size_t kLinkTargetUnits = kMaxLinkTargetLength + 2;

bool IsLink(unsigned redirection);

enum class LinkText {
  kRead,          // *text holds the target
  kDamaged,       // the stored target does not match its checksum
  kUnavailable,   // not readable here: compressed, split, too long, no block found
};

// The target text of a link entry whose header the library just read.
// target is the library's decoded target (empty for RAR 2.x/3.x links);
// block is the entry's block, or null when none was found.
LinkText ReadLinkTarget(const RARHeaderDataEx& header, const wchar_t* target, const FileBlock* block,
                        BlockFinder& finder, std::string* text);

}  // namespace kestrel::rar
