// Writes a file's bytes straight to the disk (O_DIRECT) on a thread of its
// own, one piece at a time, while the caller fills the next piece: the
// writes wait for the disk, the caller does not. A piece must start at a
// file offset, and at an address, that are multiples of kDiskBlock, and be
// a whole number of such blocks; the last part block of a file is for the
// caller to write the usual way once the writer is gone (its destructor
// waits for the piece in hand and leaves the descriptor as it was before
// start()).
//
// Where the file system turns such writes down after all, or takes part of
// a block, the writer goes on through the page cache: the bytes are the
// same either way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace locprox {

class DiskWriter {
 public:
  static constexpr std::size_t kDiskBlock = 4096;

  // A writer of `fd`, a regular file, from its current offset; or none where
  // the file system or the system cannot give one, or `fd` is no regular
  // file (the descriptor is then unchanged).
  static std::unique_ptr<DiskWriter> start(int fd);
  ~DiskWriter();
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;

  // Waits for the piece in hand, if any; returns 0, or the errno of the
  // write that failed (the piece is then written in part).
  int wait();
  // Starts writing `size` bytes from `data`, which must stay as they are
  // until wait() returns. Only after wait().
  void write(const char* data, std::size_t size);

 private:
  explicit DiskWriter(int fd) : fd_(fd) {}
  void serve();
  int write_piece(const char* data, std::size_t size);
  void go_through_page_cache();

  int fd_;
  bool direct_ = false;  // the descriptor's O_DIRECT (only the thread changes it once started)
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;  // of the piece in hand; 0 when there is none
  int error_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace locprox
