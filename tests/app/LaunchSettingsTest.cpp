/*
 * Checks how LaunchSettings combines three sources. Built-in defaults apply when no regular config
 * file exists, the file's own defaults and values apply when one does, and command-line options
 * override the file. Each test writes the config into a per-process temporary folder, then builds
 * settings from that path and parses a synthetic command line through Load. The tests also pin
 * down some parsing rules: file lookups ignore the case of sections and keys, while option names
 * and boolean words are case-sensitive. String values are cut to 259 characters, numbers take
 * their leading digits, and ${ROUTE} in an address becomes download_silent.
 */
#include "app/LaunchSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/Text.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;

class LaunchSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running side by side from sharing one
    // config file.
    dir_ = fs::temp_directory_path() / ("velmora-settings-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::wstring ConfigPath() const { return Platform::Utf8ToWide((dir_ / "KestrixInstallerConfig.ini").string()); }

  void WriteConfig(const std::string& bytes) const {
    std::ofstream(dir_ / "KestrixInstallerConfig.ini", std::ios::binary) << bytes;
  }

  // Constructing with the path reads the file, then ParseCommandLine applies the options, so every
  // test sees the file first and the options second.
  LaunchSettings Load(std::vector<std::wstring> options = {}) const {
    LaunchSettings settings(ConfigPath());
    // The program path goes in front, matching a real command line, whose first element is the
    // program itself.
    options.insert(options.begin(), L"/opt/velmora/VelmoraSetup.exe");
    settings.ParseCommandLine(options);
    return settings;
  }

  fs::path dir_;
};

TEST_F(LaunchSettingsTest, NoFileAndNoOptionsGiveTheBuiltInDefaults) {
  const LaunchSettings s = Load();
  // Without a file IsCheckNet is false, while an existing but empty file turns it true, so the two
  // sets of defaults differ in that field.
  EXPECT_EQ(s.m_DownloadUrl, kDefaultDownloadUrl);
  EXPECT_EQ(s.m_DownloadType, 1);
  EXPECT_FALSE(s.m_IsCheckNet);
  EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7);
  EXPECT_EQ(s.m_InstCmd, L"");
  EXPECT_EQ(s.m_Language, -1);
  EXPECT_FALSE(s.m_InsNew);
}

// Files that exist but say nothing usable: the file's defaults, no crash.
TEST_F(LaunchSettingsTest, EmptyOrMalformedFilesGiveTheFileDefaults) {
  std::string utf16NoBom;
  // Each ASCII byte followed by a zero gives UTF-16LE text without a byte order mark; it must
  // yield only the file defaults, unlike the marked file in Utf16FileWithByteOrderMarkIsRead.
  for (char c : std::string("[Install]\r\nIsCheckNet=false\r\nDownloadType=3\r\n")) utf16NoBom += {c, '\0'};
  std::string garbage;
  // A deterministic run of 4096 varied bytes, standing for a file that is not text at all.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
  const std::string cases[] = {
      "[Install]\n",
      "",
      "DownloadType=3\nIsCheckNet=false\n",  // keys without a section
      garbage,
      "[Install]\nDownloadUrl=" + std::string(10000, 'u') + "\n" + std::string(10000, '=') + "\n",
      utf16NoBom,
  };
  for (const std::string& bytes : cases) {
    WriteConfig(bytes);
    const LaunchSettings s = Load();
    EXPECT_TRUE(s.m_IsCheckNet);
    EXPECT_EQ(s.m_DownloadType, 1);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7);
    EXPECT_EQ(s.m_InstCmd, L"");
    // The 10000-character address is kept but cut to 259 characters; the line of bare '=' signs
    // after it changes nothing.
    if (bytes.find("uuu") == std::string::npos) EXPECT_EQ(s.m_DownloadUrl, kDefaultDownloadUrl);
    else EXPECT_EQ(s.m_DownloadUrl, std::wstring(259, L'u'));
  }
}

// Something that is not a regular file where the file belongs (a FIFO would
// block a reader for ever): the built-in defaults, as without a file.
TEST_F(LaunchSettingsTest, ANonRegularFileIsNoFile) {
  const fs::path config = dir_ / "KestrixInstallerConfig.ini";
  const std::function<void()> make[] = {
      [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); },
      [&] { fs::create_directory(config); },
  };
  for (const auto& m : make) {
    m();
    TestSupport::FinishesWithin(std::chrono::seconds(20), [&] {
      const LaunchSettings s = Load();
      EXPECT_FALSE(s.m_IsCheckNet);
      EXPECT_EQ(s.m_DownloadType, 1);
    });
    fs::remove(config);
  }
}

TEST_F(LaunchSettingsTest, FileValuesAreReadWithTheirConversions) {
  // A UTF-8 byte order mark, a comment line, a lower-case section and key, and spaces round the
  // '=' are all accepted.
  WriteConfig(
      "\xEF\xBB\xBF; written by the download page\n[install]\n"
      "downloadurl = http://127.0.0.1:8080/software/${ROUTE}/x/${ROUTE}\n"
      "DownloadType=3abc\nIsCheckNet=True\nDownloadScale=  0.5fast\nInstCmd=" + std::string(300, 'c') + "\n");
  const LaunchSettings s = Load();
  EXPECT_EQ(s.m_DownloadUrl, L"http://127.0.0.1:8080/software/download_silent/x/download_silent");
  // "3abc" yields 3 and "  0.5fast" yields 0.5: leading spaces are skipped and the number ends at
  // the first character that cannot continue it.
  EXPECT_EQ(s.m_DownloadType, 3);
  EXPECT_FALSE(s.m_IsCheckNet);  // "True" is not "true"
  EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.5);
  EXPECT_EQ(s.m_InstCmd, std::wstring(259, L'c'));
}

TEST_F(LaunchSettingsTest, Utf16FileWithByteOrderMarkIsRead) {
  std::string bytes = "\xFF\xFE";
  for (char c : std::string("[Install]\r\nDownloadType=2\r\nIsCheckNet=false\r\n")) bytes += {c, '\0'};
  WriteConfig(bytes);
  const LaunchSettings s = Load();
  EXPECT_EQ(s.m_DownloadType, 2);
  EXPECT_FALSE(s.m_IsCheckNet);
}

TEST_F(LaunchSettingsTest, ScaleWithoutANumberIsZeroInTheFileAndNaNOnTheCommandLine) {
  WriteConfig("[Install]\nDownloadScale=abc\n");
  // The same text, "abc", gives 0.0 from the file but NaN from the command line, so the two
  // sources parse numbers differently.
  EXPECT_EQ(Load().m_DownloadScale, 0.0);
  EXPECT_TRUE(std::isnan(Load({L"-downloadscale=abc"}).m_DownloadScale));
  EXPECT_TRUE(std::isnan(Load({L"-downloadscale=nan"}).m_DownloadScale));
  EXPECT_DOUBLE_EQ(Load({L"-downloadscale=2.5e-1x"}).m_DownloadScale, 0.25);
  // Hexadecimal is not read: "0x10" stops after the leading 0, giving 0.0.
  EXPECT_DOUBLE_EQ(Load({L"-downloadscale=0x10"}).m_DownloadScale, 0.0);
}

TEST_F(LaunchSettingsTest, CommandLineOptions) {
  // The file sets DownloadType=3 and DownloadScale=0.4, so a case that keeps the file's value
  // expects 3 or 0.4.
  WriteConfig("[Install]\nDownloadType=3\nDownloadScale=0.4\n");
  const struct {
    std::vector<std::wstring> options;
    std::function<void(const LaunchSettings&)> check;
    const char* what;
  } cases[] = {
      {{}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 3); }, "the file's value stays"},
      {{L"-downloadtype=2"}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 2); }, "the command line wins"},
      {{L"-downloadtype=2", L"-downloadtype=3"}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 2); }, "first occurrence"},
      {{L"-DownloadType=2"}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 3); }, "keys are case-sensitive"},
      {{L"-downloadtype= 12abc"}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 12); }, "leading digits"},
      {{L"-downloadtype=abc"}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 0); }, "no number is 0"},
      {{L"-downloadtype=99999999999"}, [](auto& s) { EXPECT_EQ(s.m_DownloadType, 3); }, "overflow keeps the value"},
      {{L"-downloadscale=1e999"}, [](auto& s) { EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.4); }, "overflow keeps"},
      {{L"-language=5"}, [](auto& s) { EXPECT_EQ(s.m_Language, 5); }, "language"},
      {{L"-language"}, [](auto& s) { EXPECT_EQ(s.m_Language, 0); }, "a bare option is present, empty"},
      {{L"-insnew"}, [](auto& s) { EXPECT_FALSE(s.m_InsNew); }, "bare boolean sets false"},
      {{L"-insnew=true"}, [](auto& s) { EXPECT_TRUE(s.m_InsNew); }, "insnew"},
      {{L"-ischecknet=true"}, [](auto& s) { EXPECT_TRUE(s.m_IsCheckNet); }, "ischecknet"},
      {{L"-ischecknet=TRUE"}, [](auto& s) { EXPECT_FALSE(s.m_IsCheckNet); }, "booleans are case-sensitive"},
      {{L"-instcmd=-a=b -c"}, [](auto& s) { EXPECT_EQ(s.m_InstCmd, L"-a=b -c"); }, "instcmd"},
      {{L"-downloadurl=http://127.0.0.1/p?a=b&c=d"},
       [](auto& s) { EXPECT_EQ(s.m_DownloadUrl, L"http://127.0.0.1/p?a=b&c=d"); }, "only the first = splits"},
      {{L"-downloadurl="}, [](auto& s) { EXPECT_EQ(s.m_DownloadUrl, L""); }, "an empty address empties it"},
      {{L"-downloadurl=http://h/${ROUTE}"},
       [](auto& s) { EXPECT_EQ(s.m_DownloadUrl, L"http://h/download_silent"); }, "route substitution"},
  };
  // Each case loads afresh from the same file, and the trace names the case when its check fails.
  // An overflowing integer or double leaves the file's value in place. A bare option counts as
  // present with an empty value (0 for language, false for insnew). Only the first '=' splits an
  // option, so the rest of a URL or install command stays whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(Load(c.options));
  }
}

TEST(ResolveRouteTest, ReplacesEveryPlaceholderAndLeavesOtherAddresses) {
  EXPECT_EQ(LaunchSettings::ResolveRoute(L"http://h/software/633"), L"http://h/software/633");
  EXPECT_EQ(LaunchSettings::ResolveRoute(L"${ROUTE}${ROUTE}"), L"download_silentdownload_silent");
  // An opening "${ROUTE" without its closing brace is not a placeholder and stays as it is.
  EXPECT_EQ(LaunchSettings::ResolveRoute(L"${ROUTE"), L"${ROUTE");
}

}  // namespace
