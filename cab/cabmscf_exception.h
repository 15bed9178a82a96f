// Internal codes of the cabinet family and the exception that carries them
// out of a get call. Codes 1 to 11 are libmspack's own error values as an
// extraction returns them; the rest are the adapter's.
#pragma once

#include <mspack.h>

namespace kestrel::cab {

// Also: the first cabinet could not be opened, for any reason.
constexpr int CABMSCF_ERR_OPEN = MSPACK_ERR_OPEN;
// Also: no memory for a cabinet path node.
constexpr int CABMSCF_ERR_NOMEMORY = MSPACK_ERR_NOMEMORY;
// Also: there is no current file (the cursor is null).
constexpr int CABMSCF_ERR_NO_CURRENT_FILE = MSPACK_ERR_DECRUNCH;
constexpr int CABMSCF_ERR_NO_FILE_TO_OFFER = 20;
constexpr int CABMSCF_ERR_TOO_LARGE = 21;
// The temporary directory, "/" and the name do not fit the path buffer.
constexpr int CABMSCF_ERR_TEMP_PATH_TOO_LONG = 22;

class CabmscfException {
 public:
  explicit CabmscfException(int code) : code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The result code the host sees for an internal code.
int MapCabmscfCode(int code);

}  // namespace kestrel::cab
