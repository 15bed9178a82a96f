// The cpio branch of CArchiveReader::NextEntry: the portable new ASCII
// forms "070701" and "070702" (with a check field, never compared), the old
// ASCII form "070707" and the old binary form in either byte order. The
// first header names the form; every later header must be of it.
#include <cstring>

#include "tar/archive_reader.h"
#include "tar/cpio_header.h"
#include "tar/tar_exception.h"

namespace kestrel::tar {
namespace {

// A name size outside 1..999 ends the archive.
constexpr uint32_t kNameSizeLimit = 1000;
// The longest name, padded in the form with the widest padding.
constexpr int kPaddedNameCapacity = 1002;
constexpr int kMagicPeekSize = 6;
constexpr char kTrailerName[] = "TRAILER!!!";

}  // namespace

CpioForm CArchiveReader::PeekCpioForm() {
  unsigned char head[kMagicPeekSize];
  const int got = ReadStream(head, kMagicPeekSize);
  const size_t length = got > 0 ? static_cast<size_t>(got) : 0;
  PushBack(reinterpret_cast<const char*>(head), length);
  CpioForm form = CpioForm::kNewAscii;
  // Detection has seen a magic here; should the stream say otherwise, the
  // header is reported damaged in the new ASCII form.
  CpioFormOfMagic(head, length, &form);
  return form;
}

bool CArchiveReader::ReadCpioEntry(CEntryStatus& entry) {
  if (!cpio_form_) cpio_form_ = PeekCpioForm();
  const CpioLayout& layout = LayoutOf(*cpio_form_);
  char header[kMaxCpioHeaderSize];
  if (!ReadMemberHeader(header, layout.header_size, layout.has_magic, layout.is_plausible)) return false;
  CpioFields fields;
  if (!layout.read_fields(header, &fields)) RejectHeader("can't read tar header", TARERR_HEADER_READ);
  entry.mode = static_cast<int32_t>(fields.mode);
  entry.uid = static_cast<int32_t>(fields.uid);
  entry.gid = static_cast<int32_t>(fields.gid);
  entry.mtime = static_cast<int32_t>(fields.mtime);
  entry.size = fields.size;
  entry.devmajor = static_cast<int32_t>(fields.devmajor);
  entry.devminor = static_cast<int32_t>(fields.devminor);
  entry.chksum = static_cast<int32_t>(fields.check);

  // The size counts the name's terminator; as a signed number, so that a
  // "negative" size ends the archive too.
  const int32_t name_size = static_cast<int32_t>(fields.name_size);
  if (name_size <= 0 || static_cast<uint32_t>(name_size) >= kNameSizeLimit) return false;

  // The name and the zero bytes that bring header and name to a multiple
  // of the form's block.
  const int unpadded = layout.header_size + name_size;
  const int padded = (unpadded + layout.block - 1) / layout.block * layout.block - layout.header_size;
  char name[kPaddedNameCapacity] = {};
  ReadStream(name, padded);
  entry.name.assign(name, strnlen(name, static_cast<size_t>(name_size)));
  entry.block = layout.block;
  if (entry.name == kTrailerName) return false;
  if (entry.IsDirectoryMode()) entry.name += '/';
  return true;
}

}  // namespace kestrel::tar
