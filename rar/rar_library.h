// The adapter's calls into the UnRAR library, each run in its phase so that
// the callback knows how to answer: the library never prompts, never gets a
// password, and never moves to another volume unless an entry's data goes on
// there. Results are the library's ERAR_* values.
#pragma once

#include "rar/rar_handle.h"

namespace kestrel::rar {

// Opens rar.archive_path, checks that it is an archive and reads its first
// file header, which stays pending. Returns a status.
int OpenAndCheck(RarHandle& rar);

// Reads the next file header into rar.header, or hands out the pending one.
int ReadFileHeader(RarHandle& rar);

// Moves past the current entry. In a solid archive the library decodes it
// without output, to keep the solid state.
int PassOverEntry(RarHandle& rar);

// Decodes the current entry into sink and checks it.
int DecodeEntry(RarHandle& rar, EntrySink& sink);

// Status values for the library's results.
int StatusOfOpen(int library_result);
int StatusOfHeaderRead(int library_result);
int StatusOfDecode(int library_result);

}  // namespace kestrel::rar
