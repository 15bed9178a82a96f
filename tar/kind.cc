#include "tar/kind.h"

namespace kestrel::tar {

Container ContainerOf(int kind) {
  switch (kind) {
    case KIND_TAR: case KIND_TAR_GZIP: case KIND_TAR_COMPRESS: case KIND_TAR_BZIP2: return Container::kTar;
    case KIND_GZIP: case KIND_COMPRESS: case KIND_BZIP2: return Container::kSingleMember;
    case KIND_CPIO: case KIND_CPIO_GZIP: case KIND_CPIO_COMPRESS: case KIND_CPIO_BZIP2: return Container::kCpio;
    case KIND_AR: case KIND_AR_GZIP: case KIND_AR_COMPRESS: case KIND_AR_BZIP2: return Container::kAr;
    default: return Container::kNone;
  }
}

}  // namespace kestrel::tar
