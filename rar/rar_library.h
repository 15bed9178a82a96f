// The adapter's calls into the UnRAR library, each run in its phase so that
// the callback knows how to answer: the library never prompts, never gets a
// password, and never moves to another volume unless an entry's data goes on
// there. Every call runs with the plain C character set, so the names the
// library decodes never depend on the host's locale. Results are the
// library's ERAR_* values.
#pragma once

#include "rar/rar_handle.h"

namespace kestrel::rar {

// Whether the library, as built for this system, hands out an entry's NTFS
// streams behind the entry's own data when it decodes it (the build says:
// the Windows library does, where it can store them).
constexpr bool kLibraryHandsOutStreams = KESTREL_UNRAR_HANDS_OUT_STREAMS != 0;

// Opens rar.archive_path in the given mode, checks that it is an archive
// and reads its first file header, which stays pending. A first file
// header whose checksum fails fails the check. Returns a status.
int OpenAndCheck(RarHandle& rar, OpenMode mode);

// Reads the next file header into rar.header, or hands out the pending
// one, and finds its block (rar.block, rar.block_known).
int ReadFileHeader(RarHandle& rar);

// Moves past the current entry. In a solid archive opened for extraction
// the library decodes it without output, to keep the solid state.
int PassOverEntry(RarHandle& rar);

// Decodes the current entry without output, counting what it decodes
// against rar.pass_over_budget; past the budget the library is stopped and
// rar.events.budget_spent is set.
int DecodeWithoutOutput(RarHandle& rar);

// Decodes the current entry into sink and checks it.
int DecodeEntry(RarHandle& rar, EntrySink& sink);

// Status values for the library's results.
int StatusOfOpen(int library_result);
int StatusOfHeaderRead(int library_result);
int StatusOfDecode(int library_result);

}  // namespace kestrel::rar
