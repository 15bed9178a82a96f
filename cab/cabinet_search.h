// Finding a cabinet behind a stub: a self-extractor is a program with its
// cabinet appended, and a stub may hold the signature "MSCF" by chance, or
// a false header on purpose, before the real cabinet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::cab {

// Only the start of a file is searched, so that a file that holds no
// cabinet costs a bounded read: a cabinet must begin within this many
// bytes. Self-extractors' stubs are far smaller.
constexpr int64_t kCabinetSearchLimit = int64_t{8} << 20;
// At most this many places are offered for the library to try: each try
// reads a header and its records.
constexpr size_t kCabinetCandidateLimit = 32;

// The offsets past 0 and below kCabinetSearchLimit, in file order, at
// which a cabinet header begins whose fixed fields hold together: at least
// one folder and one file, the file records inside the cabinet, and the
// cabinet inside the file. Empty when the file cannot be read.
std::vector<int64_t> FindCabinetCandidates(const char* path);

}  // namespace kestrel::cab
