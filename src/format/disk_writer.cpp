#include "format/disk_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace locprox {

std::unique_ptr<DiskWriter> DiskWriter::start(int fd) {
  // Only a regular file: on a pipe the flag means packets, on a device
  // nothing worth having.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  // (made first: no flag is left set when the memory is not there)
  std::unique_ptr<DiskWriter> writer(new DiskWriter(fd));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) return nullptr;
  writer->direct_ = true;
  try {
    writer->thread_ = std::thread([w = writer.get()] { w->serve(); });
  } catch (const std::system_error&) {
    writer->go_through_page_cache();
    return nullptr;
  }
  return writer;
}

DiskWriter::~DiskWriter() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  go_through_page_cache();
}

int DiskWriter::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return size_ == 0; });
  const int error = error_;
  error_ = 0;
  return error;
}

void DiskWriter::write(const char* data, std::size_t size) {
  if (size == 0) return;
  {
    std::lock_guard lock(mutex_);
    data_ = data;
    size_ = size;
  }
  changed_.notify_all();
}

void DiskWriter::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return size_ != 0 || stopping_; });
    if (size_ == 0) return;
    const char* data = data_;
    const std::size_t size = size_;
    lock.unlock();
    const int error = write_piece(data, size);
    lock.lock();
    error_ = error;
    size_ = 0;
    changed_.notify_all();
  }
}

int DiskWriter::write_piece(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      // Turned down after all: the same bytes through the page cache.
      if (errno == EINVAL && direct_) {
        go_through_page_cache();
        continue;
      }
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    // Part of a block taken: the next write would start off a block.
    if (direct_ && static_cast<std::size_t>(written) % kDiskBlock != 0) go_through_page_cache();
  }
  return 0;
}

void DiskWriter::go_through_page_cache() {
  if (!direct_) return;
  direct_ = false;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
}

}  // namespace locprox
