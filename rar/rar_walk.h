// The walk over an archive's entries, one entry per get call.
#pragma once

#include "rar/rar_handle.h"

namespace kestrel::rar {

// Starts a walk at the first entry: reuses the archive as opened when no
// step has run on it, else opens it again. Returns a status.
int PrepareWalk(RarHandle& rar);

// Finds the next file entry, reports its names and extracts or refuses it.
int RarEntryStep(RarHandle& rar, char* entry_name, char* temp_name);

}  // namespace kestrel::rar
