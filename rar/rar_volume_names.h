// The name of the volume that follows another in a RAR volume set, as the
// library forms it to open that volume by itself.
#pragma once

#include <string>

namespace kestrel::rar {

// New numbering ("name.part1.rar", "name.part2.rar", ...): the digits just
// before the extension count up, growing by a digit when they run over.
// Old numbering ("name.rar", "name.r00", "name.r01", ... "name.r99",
// "name.s00"): the extension counts. Empty when the name follows neither.
std::string NextVolumeName(const std::string& volume, bool new_numbering);

}  // namespace kestrel::rar
