/*
 * Tears down a cabinet handle and extends its singly linked list of kept cabinet paths, which
 * grows only at the tail and is freed from the head.
 */
#include "cab/cab_handle.h"

#include <new>

namespace kestrel::cab {

CabHandle::~CabHandle() {
  if (decompressor != nullptr) {
    // Closed first, because the close call goes through the decompressor that is destroyed next.
    if (first_cabinet != nullptr) decompressor->close(decompressor, first_cabinet);
    mspack_destroy_cab_decompressor(decompressor);
  }
  while (path_head != nullptr) {
    CabinetPathNode* next = path_head->next;
    delete path_head;
    path_head = next;
  }
}

CabinetPathNode* CabHandle::AppendPathNode() {
  auto* node = new (std::nothrow) CabinetPathNode;
  if (node == nullptr) return nullptr;
  node->path[0] = '\0';
  node->next = nullptr;
  if (path_tail != nullptr) {
    path_tail->next = node;
  } else {
    path_head = node;
  }
  path_tail = node;
  return node;
}

}  // namespace kestrel::cab
