// Memory units keep their records for a file unit to write whole; the file
// receives them in order with the records written directly, small or large,
// also when it goes straight to the disk.

#include "format/output_unit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "format/record_writer.h"
#include "format/run_error.h"
#include "support/run_program.h"
#include "support/scratch_file.h"

namespace locprox {
namespace {

TEST(OutputUnitInMemory, KeepsRecordsInTheLayoutOfItsStyle) {
  OutputUnit file_style(OutputUnit::InMemory{});
  write_record(file_style, Layout{"I5,1X,A3"}, 42, "abc");
  write_record(file_style, Layout{"'x'"});
  EXPECT_EQ(file_style.text(), "   42 abc\r\nx\r\n");
  // On a console the first character of a record is carriage control.
  OutputUnit console_style(OutputUnit::InMemory{}, OutputUnit::Style::kConsole);
  write_record(console_style, Layout{"' Read data'"});
  EXPECT_EQ(console_style.text(), "Read data\n");
  file_style.clear();
  EXPECT_EQ(file_style.text(), "");
  write_record(file_style, Layout{"I2"}, 7);
  EXPECT_EQ(file_style.text(), " 7\r\n");
}

TEST(OutputUnitInMemory, GrowsForLongTexts) {
  OutputUnit text(OutputUnit::InMemory{});
  std::string want;
  for (int r = 0; r < 100000; ++r) {
    write_record(text, Layout{"I7"}, r);
    char field[8];
    std::snprintf(field, sizeof field, "%7d", r);
    want += std::string(field) + "\r\n";
  }
  EXPECT_EQ(text.text(), want);
}

TEST(OutputUnitWriteText, FileGetsTextsAndRecordsInOrder) {
  char path[] = "/tmp/locprox-output-unit-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string want;
  {
    OutputUnit file(23, path, OutputUnit::Style::kFile, false);
    file.open();
    OutputUnit piece(OutputUnit::InMemory{});
    for (const std::size_t records : {1u, 3u, 40000u, 2u, 70000u, 5u}) {
      write_record(file, Layout{"'direct'"});
      want += "direct\r\n";
      piece.clear();
      for (std::size_t r = 0; r < records; ++r) write_record(piece, Layout{"I6"}, 100);
      file.write_text(piece.text());
      want += std::string(piece.text());
    }
    write_record(file, Layout{"'last'"});
    want += "last\r\n";
    file.close();
  }
  EXPECT_EQ(testing::read_file(path), want);
  std::remove(path);
}


// A file to be flushed when complete goes straight to the disk once it
// passes the buffer's size: records and texts of every size, across the
// writer's pieces and the disk's blocks, arrive in order, the last part
// block included, on the disk's file system and on a tmpfs; and the
// descriptor, which the unit does not own, is left as it was found.
class OutputUnitStraightToDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(OutputUnitStraightToDisk, FileGetsEveryByteInOrder) {
  const std::string folder = GetParam();
  if (::access(folder.c_str(), W_OK) != 0) GTEST_SKIP() << folder << " cannot be written here";
  const testing::ScratchFile scratch(folder);
  ASSERT_GE(scratch.fd(), 0);
  std::string want;
  {
    OutputUnit file(23, scratch.path(), OutputUnit::Style::kFile, false);
    file.adopt(scratch.fd());
    file.write_back_as_written();
    // 9 MB in all: texts of 1 byte to 3 MB, records between them.
    std::size_t record = 0;
    for (const std::size_t size : {1u, 4095u, 40000u, 4096u, 3000000u, 7u, 2097152u, 1u, 700000u,
                                   12345u, 2500000u, 33u}) {
      write_record(file, Layout{"'record',I8"}, static_cast<int>(++record));
      char line[32];
      std::snprintf(line, sizeof line, "record%8zu\r\n", record);
      want += line;
      std::string text(size, ' ');
      for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + size) % 26);
      file.write_text(text);
      want += text;
    }
    for (int r = 0; r < 300000; ++r) {
      write_record(file, Layout{"I6"}, r % 1000);
      char line[16];
      std::snprintf(line, sizeof line, "%6d\r\n", r % 1000);
      want += line;
    }
    file.close();
  }
  scratch.expect_holds(want);
}

INSTANTIATE_TEST_SUITE_P(Folders, OutputUnitStraightToDisk, ::testing::Values(".", "/dev/shm"),
                         [](const auto& info) { return info.index == 0 ? "disk" : "tmpfs"; });

// A write the system refuses on the writer's thread (here: past the file
// size limit) stops the run with the unit's message, as a write of its own
// does. Writes 8 MiB into `fd` under a 3 MiB file size limit; exits 0 when
// that stops with the unit's message for the failed write.
[[noreturn]] void write_past_the_size_limit(const std::string& path, int fd) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{std::size_t{3} << 20, std::size_t{3} << 20};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
  try {
    OutputUnit file(23, path, OutputUnit::Style::kFile, false);
    file.adopt(fd);
    file.write_back_as_written();
    const std::string text(std::size_t{1} << 20, 'x');
    for (int m = 0; m < 8; ++m) file.write_text(text);
    file.close();
  } catch (const RunError& error) {
    const std::string message = error.what();
    std::fputs(message.c_str(), stderr);
    std::_Exit(message.find("write failed: File too large") != std::string::npos ? 0 : 4);
  }
  std::_Exit(5);
}

TEST(OutputUnitStraightToDiskDeathTest, AFailedWriteStopsTheRun) {
  const testing::ScratchFile scratch(".");
  ASSERT_GE(scratch.fd(), 0);
  EXPECT_EXIT(write_past_the_size_limit(scratch.path(), scratch.fd()),
              ::testing::ExitedWithCode(0), "write failed");
}

}  // namespace
}  // namespace locprox
