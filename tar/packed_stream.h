// The uncompressed bytes of an archive file, in order, whatever layer of
// compression wraps them. A stream is read forward only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tar {

class CPackedStream {
 public:
  virtual ~CPackedStream() = default;
  CPackedStream(const CPackedStream&) = delete;
  CPackedStream& operator=(const CPackedStream&) = delete;

  virtual bool Open(const char* path, const char* mode) = 0;
  // Opens path for reading when all its bytes are at hand already (a small
  // file, read whole by the sniff that chose this stream). A stream that
  // cannot use them opens the file again.
  virtual bool OpenWithContents(const char* path, std::vector<unsigned char>&& contents) {
    static_cast<void>(contents);
    return Open(path, "rb");
  }
  // Bytes delivered, 0 at the end of the data, -1 on an error.
  virtual int Read(void* buffer, int length) = 0;
  // Archive creation is not supported; kept so every stream has the same
  // operations.
  virtual int Write(const void* buffer, int length) = 0;
  // 0 on success, -1 on failure. Only whence SEEK_CUR is supported unless a
  // stream can do better; forward moves read and discard.
  virtual int Seek(int64_t offset, int whence);
  virtual void Close() = 0;
  // The compression kind: KIND_RAW, KIND_GZIP, KIND_COMPRESS or KIND_BZIP2.
  virtual int Kind() const = 0;

  // The stored member name, else the archive's base name less the stream's
  // suffix (".gz", ".bz2", ".z"), else the archive path as passed.
  std::string MemberName() const;
  // -1 when the stream does not record it.
  int64_t MemberSize() const { return member_size_; }
  int32_t MemberTime() const { return member_time_; }

 protected:
  // suffix: what a lone compressed file's name ends with, or nullptr.
  explicit CPackedStream(const char* suffix) : suffix_(suffix) {}

  std::string path_;
  std::string member_name_;
  int64_t member_size_ = -1;
  int32_t member_time_ = 0;

 private:
  const char* suffix_;
};

// The text behind the last '/' or '\', less suffix when the base name is
// longer than it and ends with it ignoring case.
std::string BaseNameWithoutSuffix(const std::string& path, const char* suffix);

}  // namespace kestrel::tar
