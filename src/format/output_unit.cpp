#include "format/output_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "format/disk_writer.h"
#include "format/run_error.h"
#include "format/unit_names.h"

namespace locprox {
namespace {
constexpr std::size_t kBufferSize = 1 << 18;
// A text this large is written without a copy into the buffer (unless the
// file goes straight to the disk, from an aligned buffer).
constexpr std::size_t kDirectWrite = 1 << 15;
// Writing straight to the disk: each of the two buffers holds this many
// bytes (one huge page), so that each write is large enough for the disk's
// latency not to matter.
constexpr std::size_t kDiskBufferSize = std::size_t{2} << 20;
}

OutputUnit::OutputUnit(int unit, std::string name, Style style, bool flush_every_record)
    : unit_(unit),
      name_(std::move(name)),
      style_(style),
      flush_every_record_(flush_every_record),
      // Not in huge pages: a console's buffer holds a record at a time, and
      // clearing a 2 MiB page for a file's 256 KiB costs what its faults do.
      file_buffer_(kBufferSize, ByteBuffer::kNeverMapped) {}

OutputUnit::OutputUnit(InMemory, Style style)
    : unit_(0), name_("memory"), style_(style), flush_every_record_(false), in_memory_(true) {}

void OutputUnit::clear() {
  used_ = 0;
  at_record_start_ = true;
}

void OutputUnit::write_text(std::string_view text) {
  if (text.empty()) return;
  if (direct_ == Direct::kUntried && text.size() >= kDirectWrite) start_direct();
  if (direct_ == Direct::kOn) {
    // Through the aligned buffer, a buffer's worth at a time.
    while (!text.empty()) {
      if (capacity_left() == 0) make_room(1);
      const std::size_t piece = std::min(text.size(), capacity_left());
      std::memcpy(buffer_data() + used_, text.data(), piece);
      used_ += piece;
      text.remove_prefix(piece);
    }
  } else if (!in_memory_ && text.size() >= kDirectWrite) {
    // Large texts (the pieces of a section formatted on another thread)
    // skip the copy into the buffer.
    flush();
    write_out(text.data(), text.size());
  } else {
    char* out = reserve(text.size());
    std::memcpy(out, text.data(), text.size());
    used_ += text.size();
  }
  at_record_start_ = true;
  if (flush_every_record_) flush();
}

OutputUnit::~OutputUnit() {
  close_quietly();
}

void OutputUnit::open(bool replace) {
  fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : 0), 0666);
  if (fd_ < 0) fail(std::string("cannot create or replace the file: ") + std::strerror(errno));
  owns_fd_ = true;
}

void OutputUnit::replace() {
  struct stat status {};
  // Only a regular file has contents to drop (a device such as /dev/null
  // cannot be truncated and need not be).
  if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd_, 0) != 0) {
    fail(std::string("cannot replace the file: ") + std::strerror(errno));
  }
}

void OutputUnit::adopt(int fd) {
  fd_ = fd;
  owns_fd_ = false;
}

void OutputUnit::commit(std::size_t count) {
  if (count == 0) return;
  if (at_record_start_ && style_ == Style::kConsole) {
    // The first character of a console record is carriage control.
    char* start = buffer_data() + used_;
    std::memmove(start, start + 1, count - 1);
    --count;
  }
  at_record_start_ = false;
  used_ += count;
}

void OutputUnit::end_record() {
  // Written straight into the buffer: a line end is never carriage control.
  std::string_view line_end = style_ == Style::kConsole ? "\n" : "\r\n";
  char* out = reserve(line_end.size());
  std::memcpy(out, line_end.data(), line_end.size());
  used_ += line_end.size();
  at_record_start_ = true;
  if (flush_every_record_) flush();
}

void OutputUnit::line_read() {
  if (style_ == Style::kConsole) at_record_start_ = true;
}

void OutputUnit::make_room(std::size_t count) {
  if (in_memory_) {
    // Grows geometrically, so that a long text costs few moves, from a
    // small start, as many memory units hold a short text each.
    std::size_t size = text_.size() < 64 ? 64 : text_.size();
    while (size - used_ < count) size *= 2;
    text_.resize(size);
    return;
  }
  if (direct_ == Direct::kUntried) start_direct();
  flush();
  // (straight to the disk, up to a block's worth stays)
  if (capacity_left() < count) file_buffer_.resize(used_ + count);
}

void OutputUnit::flush() {
  if (in_memory_ || used_ == 0) return;
  if (direct_ == Direct::kOn) {
    write_direct_blocks();
    return;
  }
  std::size_t size = used_;
  used_ = 0;
  write_out(buffer_data(), size);
}

void OutputUnit::write_out(const char* data, std::size_t size) {
  if (fd_ < 0) fail("write to a unit that is not open");
  while (size > 0) {
    ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(std::string("write failed: ") + std::strerror(errno));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
  constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;
  if (write_back_ && written_ - written_back_ >= kWriteBackStep) {
    // Only a request: where the file system cannot take it, nothing changes.
    ::sync_file_range(fd_, static_cast<off_t>(written_back_),
                      static_cast<off_t>(written_ - written_back_), SYNC_FILE_RANGE_WRITE);
    written_back_ = written_;
  }
}

void OutputUnit::start_direct() {
  direct_ = Direct::kOff;
  if (in_memory_ || fd_ < 0 || written_ % DiskWriter::kDiskBlock != 0) return;
  disk_ = DiskWriter::start(fd_);
  if (!disk_) return;
  // Two mapped blocks, which start on a page boundary: one filled while the
  // other is written. What the old buffer holds moves into the first.
  ByteBuffer aligned(std::max(kDiskBufferSize, used_), 0);
  if (used_ > 0) std::memcpy(aligned.data(), file_buffer_.data(), used_);
  file_buffer_ = std::move(aligned);
  spare_ = ByteBuffer(kDiskBufferSize, 0);
  direct_ = Direct::kOn;
}

void OutputUnit::write_direct_blocks() {
  const std::size_t whole = used_ - used_ % DiskWriter::kDiskBlock;
  if (whole == 0) return;
  finish_direct_piece();
  // The full buffer goes to the writer; its part block starts the other
  // (never smaller than kDiskBufferSize: the buffers only grow).
  std::swap(file_buffer_, spare_);
  const std::size_t left = used_ - whole;
  std::memcpy(file_buffer_.data(), spare_.data() + whole, left);
  used_ = left;
  disk_->write(spare_.data(), whole);
  in_hand_ = whole;
}

void OutputUnit::finish_direct_piece() {
  const int error = disk_->wait();
  if (error != 0) fail(std::string("write failed: ") + std::strerror(error));
  written_ += in_hand_;
  in_hand_ = 0;
}

void OutputUnit::stop_direct() {
  finish_direct_piece();
  // (the writer's thread ends, and the descriptor's flags are as they were)
  disk_.reset();
  direct_ = Direct::kOff;
}

void OutputUnit::close() {
  if (fd_ < 0) return;
  if (direct_ == Direct::kOn) {
    // The whole blocks, then the last part block the usual way.
    write_direct_blocks();
    stop_direct();
  }
  flush();
  if (owns_fd_) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(std::string("close failed: ") + std::strerror(errno));
  }
  fd_ = -1;
}

void OutputUnit::close_quietly() noexcept {
  if (fd_ < 0) return;
  if (disk_) {
    // (the piece in hand is written; what is left, the usual way)
    direct_ = Direct::kOff;
    disk_.reset();
  }
  if (used_ > 0) {
    const char* data = buffer_data();
    std::size_t size = used_;
    used_ = 0;
    while (size > 0) {
      ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  if (owns_fd_) ::close(fd_);
  fd_ = -1;
}

void OutputUnit::fail(std::string_view problem) const {
  throw RunError(describe_unit(unit_, name_) + ": " + std::string(problem));
}

}  // namespace locprox
