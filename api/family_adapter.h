// The four operations every family's adapter provides; the exported C
// functions forward to them. Each adapter catches and maps its own errors;
// the exports add a last guard so that nothing escapes the library.
#pragma once

#define KESTREL_DECLARE_ADAPTER(ns)                                                         \
  namespace kestrel::ns {                                                                   \
  void* OpenArchive(const char* archive_path, const char* temp_dir, unsigned size_limit);   \
  int GetFirstFile(void* handle, char* entry_name, char* temp_name);                        \
  int GetNextFile(void* handle, char* entry_name, char* temp_name);                         \
  bool CloseArchive(void* handle);                                                          \
  }

KESTREL_DECLARE_ADAPTER(arj)
KESTREL_DECLARE_ADAPTER(cab)
KESTREL_DECLARE_ADAPTER(rar)
KESTREL_DECLARE_ADAPTER(tar)
KESTREL_DECLARE_ADAPTER(zip)

#undef KESTREL_DECLARE_ADAPTER
