// A temporary file for a writer under test, made in a given folder and
// removed at the end, with the flags its descriptor had when made, so that a
// test can check that the writer left the descriptor as it found it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_program.h"

namespace locprox::testing {

class ScratchFile {
 public:
  explicit ScratchFile(const std::string& folder) : path_(folder + "/locprox-scratch-XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    flags_ = fd_ >= 0 ? ::fcntl(fd_, F_GETFL) : -1;
  }
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
    std::remove(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Expects the descriptor's flags as they were made and the file to hold
  // exactly `want` (its size compared first, for a short message).
  void expect_holds(const std::string& want) const {
    EXPECT_EQ(::fcntl(fd_, F_GETFL), flags_);
    const std::string got = read_file(path_);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }

 private:
  std::string path_;
  int fd_ = -1;
  int flags_ = -1;
};

}  // namespace locprox::testing
