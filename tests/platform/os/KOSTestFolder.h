/*
 * Gives a test its own folder, plus helpers to write and read whole files in it.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/os/KOSFiles.h"

namespace KOSTest {

class TestFolder {
 public:
  TestFolder() {
    path_ = KOS::CreateTemporaryDirectory(KOS::TempDirectory(), "korvanta-test-");
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_FALSE(path_.empty()) << KOS::ErrorText(KOS::LastErrorCode());
  }
  ~TestFolder() {
    // An empty path means creation failed, so nothing is removed.
    if (!path_.empty()) KOS::RemoveTree(path_);
  }
  // A copy would remove the same folder a second time.
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failure leaves only this helper; the calling test goes on.
  ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as "", just like an empty one.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace KOSTest
