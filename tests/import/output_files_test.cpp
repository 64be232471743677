// A job file written through OutputFile, its full buffers written out on a
// thread of their own while the next fills: every byte arrives in order,
// whatever the sizes of the writes, on the disk and on a tmpfs, and the
// descriptor is left as it was found; a failed write is thrown as the
// import's error.
#include "import/output_files.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "import/import_error.h"
#include "support/scratch_file.h"

namespace locprox {
namespace {

class OutputFileBytes : public ::testing::TestWithParam<const char*> {};

TEST_P(OutputFileBytes, ArriveInOrderAcrossBuffers) {
  const std::string folder = GetParam();
  if (::access(folder.c_str(), W_OK) != 0) GTEST_SKIP() << folder << " cannot be written here";
  const testing::ScratchFile scratch(folder);
  ASSERT_GE(scratch.fd(), 0);
  std::string want;
  {
    OutputFile file("t.replicates.csv", scratch.path(), scratch.fd());
    // 14 MB: short lines, then single writes of 1 byte to 5 MB, each with
    // its own letters, so that a piece out of place or repeated shows.
    for (int line = 0; line < 400000; ++line) {
      const std::string text = std::to_string(line) + ",x\n";
      file.write(text);
      want += text;
    }
    for (const std::size_t size :
         {1u, 4095u, 4097u, 5000000u, 3u, 4194304u, 100000u, 1u, 2000000u, 777u}) {
      std::string text(size, ' ');
      for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 3 + size) % 26);
      file.write(text);
      want += text;
    }
    file.close();
  }
  scratch.expect_holds(want);
}

INSTANTIATE_TEST_SUITE_P(Folders, OutputFileBytes, ::testing::Values(".", "/dev/shm"),
                         [](const auto& info) { return info.index == 0 ? "disk" : "tmpfs"; });

// A file kept in memory as well, with room set aside for less than it
// holds, exactly what it holds, more, and more than is ever set aside: the
// same bytes in memory (the padding after them zero) and in the file.
TEST(OutputFileKept, HoldsItsBytesWhateverRoomWasSetAside) {
  constexpr std::size_t kPadding = 32;
  std::string want;
  for (int line = 0; line < 700000; ++line) want += std::to_string(line) + " 1 2 3.25\n";
  for (const std::size_t expected :
       {std::size_t{0}, std::size_t{1000}, want.size(), 10 * want.size(), ~std::size_t{0}}) {
    SCOPED_TRACE("room for " + std::to_string(expected));
    const testing::ScratchFile scratch(".");
    ASSERT_GE(scratch.fd(), 0);
    OutputFile file("t.SEQ", scratch.path(), scratch.fd());
    file.keep_in_memory(kPadding, expected);
    for (std::size_t at = 0; at < want.size(); at += 4099)
      file.write(std::string_view(want).substr(at, 4099));
    EXPECT_EQ(file.kept(), want);
    file.close();
    const ByteBuffer kept = file.take_kept();
    ASSERT_EQ(kept.size(), want.size() + 2 * kPadding);
    EXPECT_EQ(std::string_view(kept.data() + kPadding, want.size()), want);
    EXPECT_EQ(std::string_view(kept.data() + kPadding + want.size(), kPadding),
              std::string(kPadding, '\0'));
    scratch.expect_holds(want);
  }
}

// Writes 12 MiB under a 5 MiB file size limit; exits 0 when that stops
// with the import's message for the file.
[[noreturn]] void write_past_the_size_limit(const std::string& path, int fd) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{std::size_t{5} << 20, std::size_t{5} << 20};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
  try {
    OutputFile file("t.replicates.csv", path, fd);
    const std::string text(std::size_t{1} << 20, 'x');
    for (int m = 0; m < 12; ++m) file.write(text);
    file.close();
  } catch (const ImportError& error) {
    const std::string message = error.what();
    std::fputs(message.c_str(), stderr);
    std::_Exit(message.find("cannot write t.replicates.csv: File too large") != std::string::npos
                   ? 0
                   : 4);
  }
  std::_Exit(5);
}

TEST(OutputFileDeathTest, AFailedWriteIsTheImportsError) {
  const testing::ScratchFile scratch(".");
  ASSERT_GE(scratch.fd(), 0);
  EXPECT_EXIT(write_past_the_size_limit(scratch.path(), scratch.fd()),
              ::testing::ExitedWithCode(0), "cannot write");
}

}  // namespace
}  // namespace locprox
