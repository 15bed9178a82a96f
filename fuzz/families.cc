// Each family's returnable codes are the results its status-to-result table
// leads to (RESULT_FAILURE for every status the table does not list), and
// RESULT_OK for an extracted entry. The densest forms: a ZIP central record
// takes 46 bytes, a cabinet file record 17, an ARJ local header 40, a RAR 5
// file header about 12, an old binary cpio member 28 (and a call after a
// damaged one takes at least its 26-byte header).
#include "fuzz/families.h"

namespace kestrel::fuzz {

namespace {

// Twice the deflate window; the libraries' own windows are not ours to
// cover, and a small limit keeps each input quick.
constexpr unsigned kSizeLimit = 64u << 10;
// The ARJ decoders' flat windows slide once window + 64 KiB are written;
// this passes both slides.
constexpr unsigned kArjSizeLimit = 128u << 10;

}  // namespace

const Family kArj = {
    kArjCalls,
    {RESULT_OK, RESULT_END_OF_ARCHIVE, RESULT_ENCRYPTED, RESULT_CRC_ERROR, RESULT_BAD_ARCHIVE, RESULT_TOO_LARGE,
     RESULT_FAILURE, RESULT_OPEN_ERROR, RESULT_NO_MEMORY},
    kArjSizeLimit,
    32,
};

const Family kCab = {
    kCabCalls,
    {RESULT_OK, RESULT_END_OF_ARCHIVE, RESULT_CRC_ERROR, RESULT_TOO_LARGE, RESULT_FAILURE, RESULT_OPEN_ERROR,
     RESULT_NO_MEMORY},
    kSizeLimit,
    64,
};

const Family kRar = {
    kRarCalls,
    {RESULT_OK, RESULT_END_OF_ARCHIVE, RESULT_ENCRYPTED, RESULT_CRC_ERROR, RESULT_BAD_ARCHIVE, RESULT_TOO_LARGE,
     RESULT_FAILURE, RESULT_CREATE_ERROR, RESULT_OPEN_ERROR, RESULT_NO_MEMORY, RESULT_VOLUME_ORDER},
    kSizeLimit,
    128,
};

// For a plain container; the tar fuzzer raises the figure for packed input.
const Family kTar = {
    kTarCalls,
    {RESULT_OK, RESULT_END_OF_ARCHIVE, RESULT_CRC_ERROR, RESULT_TOO_LARGE, RESULT_FAILURE},
    kSizeLimit,
    40,
};

const Family kZip = {
    kZipCalls,
    {RESULT_OK, RESULT_END_OF_ARCHIVE, RESULT_ENCRYPTED, RESULT_CRC_ERROR, RESULT_BAD_ARCHIVE, RESULT_TOO_LARGE,
     RESULT_FAILURE, RESULT_CREATE_ERROR, RESULT_NO_MEMORY},
    kSizeLimit,
    32,
};

}  // namespace kestrel::fuzz
