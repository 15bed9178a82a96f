// A test that works one handle of a family. It keeps the archive path and
// the temporary directory alive until the close, as a host must: families
// hold both by reference.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {

class HandleTest : public testing::Test {
 protected:
  static constexpr unsigned kNoLimit = 0xFFFFFFFFu;

  explicit HandleTest(const FamilyExports& family) : family_(family) {}

  KESTREL_HANDLE Open(const std::string& archive_path, const std::string& temp_dir, unsigned limit = kNoLimit) {
    archive_ = archive_path;
    temp_dir_ = temp_dir;
    handle_ = family_.open(archive_.c_str(), temp_dir_.c_str(), limit);
    return handle_;
  }
  KESTREL_HANDLE OpenFixture(const std::string& fixture, const std::string& temp_dir, unsigned limit = kNoLimit) {
    return Open(Fixture(fixture), temp_dir, limit);
  }
  // Closes the open handle; true when it closed cleanly.
  bool Close() {
    const bool closed = family_.close(handle_);
    handle_ = nullptr;
    return closed;
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      EXPECT_TRUE(Close());
    }
  }

  const FamilyExports& family_;
  ScratchDir temp_;
  std::string archive_;
  std::string temp_dir_;
  KESTREL_HANDLE handle_ = nullptr;
};

}  // namespace kestrel::test
