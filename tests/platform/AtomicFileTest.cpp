#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
