#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Text.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::TempDir;

std::wstring W(const fs::path& p) { return Platform::Utf8ToWide(p.string()); }

// Only regular files are read: a FIFO without a writer would block the reader
// for ever, a device may never end.
TEST(ReadWholeFileTest, ReadsRegularFilesWithinTheCapAndNothingElse) {
  TempDir dir;
  std::ofstream(dir / "file") << "content";
  std::ofstream(dir / "large") << std::string(101, 'x');
  fs::create_symlink(dir / "file", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  const struct {
    fs::path path;
    std::optional<std::string> content;
  } cases[] = {
      {dir / "file", "content"},
      {dir / "link", "content"},
      {dir / "large", std::nullopt},
      {dir / "fifo", std::nullopt},
      {dir / "folder", std::nullopt},
      {"/dev/null", std::nullopt},
      {dir / "missing", std::nullopt},
  };
  for (const auto& c : cases) {
    TestSupport::FinishesWithin(std::chrono::seconds(20), [&] {
      EXPECT_EQ(Platform::ReadWholeFile(W(c.path), 100), c.content) << c.path;
    });
  }
}

// A writer killed between creating its temporary and renaming it leaves the
// temporary behind; the next write of the same target removes it, but not a
// temporary whose writer is still at work, nor anything else.
TEST(WriteFileAtomicallyTest, RemovesStaleTemporariesOfItsOwnTarget) {
  TempDir dir;
  std::ofstream(dir / "set.ini") << "old";
  std::ofstream(dir / "set.ini.a1B2c3") << "half of a";
  const fs::path kept[] = {dir / "set.ini.bak", dir / "set.ini.a1B2c3d", dir / "other.ini.a1B2c3",
                           dir / "set.ini.Busy00"};
  for (const fs::path& p : kept) std::ofstream(p) << "x";
  fs::create_directory(dir / "set.ini.Dir000");
  // A writer at work holds its temporary locked.
  const int busy = ::open((dir / "set.ini.Busy00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);

  ASSERT_TRUE(Platform::WriteFileAtomically(W(dir / "set.ini"), "new"));
  ::close(busy);
  EXPECT_FALSE(fs::exists(dir / "set.ini.a1B2c3"));
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(dir / "set.ini.Dir000"));
  std::ifstream in(dir / "set.ini");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
}

}  // namespace
