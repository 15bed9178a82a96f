// The five families of exports.
#pragma once

namespace kestrel {

enum class Family { kArj, kCabmscf, kRar, kTar, kZip };

}  // namespace kestrel
