/*
 * Runs the multi-part downloader, type 3, through the shared fixture against a loopback server.
 * Each test checks the event codes reported, the Range headers the server saw, the joined target
 * file and the log records of named methods. The cases cover splitting into ranges, a missing or
 * mismatched digest in the URL, servers that ignore ranges or cut bodies short, probes that fail
 * and a part file that cannot be opened. After each run, no part file named after the target with
 * a "0" or "1" suffix may be left behind.
 */
#include "download/MTCurlDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "tests/download/DownloaderFixture.h"

namespace {

using namespace DownloadTest;
using TestServer::Behaviour;

using MTCurlDownloaderTest = DownloaderFixture;

// 20 MiB is 20971520 bytes, split into two ranges of 10485760 each.
TEST_F(MTCurlDownloaderTest, TwentyMiBComeInTwoRangesAndAreJoined) {
  const std::string package = ServePackage(20 * kMiB);
  Run(3, "/dl/pkg.exe");
  EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1003}));
  // The two ranges may reach the server in either order, so they are sorted before the comparison.
  auto ranges = Ranges();
  std::sort(ranges.begin(), ranges.end());
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-10485759", "bytes=10485760-20971519"}));
  EXPECT_TRUE(ReadFile(TargetPath()) == package);
  EXPECT_FALSE(Exists(TargetPath() + "0"));
  EXPECT_FALSE(Exists(TargetPath() + "1"));
  // The probe logs the address it ended at, finalPath rather than the requested /dl/pkg.exe, and
  // then the length it read.
  const auto messages = log.Messages("CMTCurlDownloader::getRealDownloadUrl");
  EXPECT_EQ(messages, (std::vector<std::string>{"Download File real url " + server.Url(finalPath),
                                                "Download File Length 20971520"}));
}

// 10 MiB - 1 is 10485759 bytes and stays one range, 0-10485758.
TEST_F(MTCurlDownloaderTest, OneByteShortOfTenMiBIsOneRangeAndNoDigestMeansANotice) {
  const std::string package = MakeBytes(10 * kMiB - 1);
  // Under /files/ the last directory component is "files", not digest text, so the notice is sent
  // and the download still succeeds unchecked.
  finalPath = "/files/pkg.exe";
  server.Serve(finalPath, package);
  Run(3, finalPath);
  EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1006, 1003}));
  EXPECT_EQ(events.Texts(1006), (std::vector<std::wstring>{L"mtcurl获取url-md5失败"}));
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=0-10485758"}));
  EXPECT_TRUE(ReadFile(TargetPath()) == package);
}

// The 32-hex component in the path is not the digest of the served 1 MiB, so the first mismatch
// leads to 1005 and one more attempt, and the second mismatch ends the attempt with 1004.
TEST_F(MTCurlDownloaderTest, ADigestMismatchAsksForOneRestartThenFails) {
  finalPath = "/0123456789abcdef0123456789abcdef/pkg.exe";
  server.Serve(finalPath, MakeBytes(kMiB));
  Run(3, finalPath);
  EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1006, 1005, 1001, 1006, 1004}));
  EXPECT_EQ(events.Texts(1006), (std::vector<std::wstring>(2, L"mtcurl文件md5校验失败")));
  EXPECT_EQ(events.Events().back().progress, 0.0);
  EXPECT_FALSE(Exists(TargetPath()));
  // Both attempts fetch the whole file again as a single range, bytes 0-1048575.
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=0-1048575", "bytes=0-1048575"}));
  EXPECT_EQ(server.Requests("HEAD", finalPath).size(), 1u);  // the restart reuses the probe
  const auto messages = log.Messages("CMTCurlDownloader::waitForFinishThreadFun");
  EXPECT_EQ(Count(messages, "finish recv, md5 chaek failed retry once."), 1u);
  EXPECT_EQ(Count(messages, "finish recv, md5 chaek failed and retry failed."), 1u);
}

// A server that answers the first range with 200 and the whole file: the
// file comes in that one stream, checked for its length and digest.
TEST_F(MTCurlDownloaderTest, AServerThatIgnoresRangesGivesTheFileInOneStream) {
  const std::string package = ServePackage(20 * kMiB);
  const std::int64_t cut = 3 * kMiB;
  // The flag is shared by every call of the copied rule, so only one request is ever cut.
  auto cutOnce = std::make_shared<std::atomic<bool>>(false);
  const struct {
    const char* what;
    TestServer::Rule rule;
    std::vector<int> codes;
  } cases[] = {
      {"ranges ignored", [](const TestServer::RequestInfo&) { return Behaviour{.honourRanges = false}; },
       {1001, 1003}},
      // The whole body cut once: the retry's range is ignored as well and the
      // part file starts over from byte 0.
      {"cut once",
       [=](const TestServer::RequestInfo& r) {
         // This is true only for the first GET whose range starts at byte 0, because exchange sets
         // the flag and returns its old value.
         const bool first = r.method == "GET" && r.range.starts_with("bytes=0-") && !cutOnce->exchange(true);
         return Behaviour{.honourRanges = false, .cutAfter = first ? cut : -1};
       },
       {1001, 1003}},
      // The probe said one length, the whole body has another: not this file.
      {"another length",
       [](const TestServer::RequestInfo&) { return Behaviour{.honourRanges = false, .headLength = 20 * kMiB - 1}; },
       {1001, 1005, 1001, 1004}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events.Clear();
    // The same path is served under a new rule for each case, and the events are cleared so that
    // each case's codes stand alone; Ranges() keeps adding up across the cases.
    server.SetRule(finalPath, c.rule);
    Run(3, "/dl/pkg.exe");
    EXPECT_EQ(events.Codes(), c.codes);
    if (c.codes.back() == 1003) {
      EXPECT_TRUE(ReadFile(TargetPath()) == package);
    } else {
      EXPECT_EQ(events.Events().back().progress, 33.0);  // CURLE_RANGE_ERROR
      EXPECT_FALSE(Exists(TargetPath()));
    }
    EXPECT_FALSE(Exists(TargetPath() + "0"));
    EXPECT_FALSE(Exists(TargetPath() + "1"));
  }
  // The resume after the 3 MiB cut asks for bytes=3145728-20971519, which runs from where the
  // stream stopped to the file's last byte.
  const auto ranges = Ranges();
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=" + std::to_string(cut) + "-" + std::to_string(20 * kMiB - 1)),
            ranges.end());
}

// Each range's first answer ends one byte short: each range asks for its
// last byte alone, and the digest taken along the way still matches.
TEST_F(MTCurlDownloaderTest, ARangeWithOneByteMissingResumesWithAOneByteRequest) {
  const std::string package = ServePackage(20 * kMiB);
  auto seen = std::make_shared<std::set<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  // The server may call the rule from several requests at once, so the set of ranges already seen
  // is guarded. The shared pointers keep the set and the mutex alive inside the copied lambda.
  server.SetRule(finalPath, [=](const TestServer::RequestInfo& r) {
    std::lock_guard lock(*mutex);
    const bool first = r.method == "GET" && seen->insert(r.range).second;
    // The first GET for each range stops after 10485759 bytes, one byte short of the 10485760 that
    // each range holds.
    return Behaviour{.cutAfter = first ? 10 * kMiB - 1 : -1};
  });
  Run(3, "/dl/pkg.exe");
  EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1003}));
  auto ranges = Ranges();
  std::sort(ranges.begin(), ranges.end());
  // Each resume asks for its range's last byte alone: 10485759 and 20971519. These are new ranges,
  // so they are served uncut.
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-10485759", "bytes=10485759-10485759", "bytes=10485760-20971519",
                                              "bytes=20971519-20971519"}));
  EXPECT_TRUE(ReadFile(TargetPath()) == package);
  // There is one code-18 record for each cut range.
  EXPECT_EQ(Count(log.Messages("CMTCurlDownloader::downloadThreadFun"), "CurlDownLoader Code=18"), 2u);
}

TEST_F(MTCurlDownloaderTest, AFailedProbeEndsTheAttemptAtOnce) {
  WriteFile(dir.Path("local.bin"), MakeBytes(4096));
  server.Serve("/missing.exe", "", Behaviour{.status = 404});
  server.Serve("/tiny.exe", MakeBytes(255));
  server.Serve("/nolength.exe", MakeBytes(4096), Behaviour{.sendLength = false});
  const std::string cases[] = {"file://" + dir.Path("local.bin"), server.Url("/missing.exe"),
                               server.Url("/tiny.exe"), server.Url("/nolength.exe")};
  for (const std::string& address : cases) {
    SCOPED_TRACE(address);
    events.Clear();
    Run(3, address);
    EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1004}));
    EXPECT_EQ(events.Events().back().progress, 0.0);
  }
  // A 2xx answer always has its length recorded, -1 when it named none;
  // the 404 and the file address (no response code) have none.
  const auto messages = log.Messages("CMTCurlDownloader::getRealDownloadUrl");
  EXPECT_EQ(Count(messages, "Download File Length 255"), 1u);
  EXPECT_EQ(Count(messages, "Download File Length -1"), 1u);
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.starts_with("Download File Length"); }),
            2);
}

// The target's folder does not exist, so the part file cannot be opened. The attempt fails with
// -2, is retried once, then fails, and no range request reaches the server.
TEST_F(MTCurlDownloaderTest, APartFileThatCannotBeOpenedFailsTheAttemptWithMinus2) {
  ServePackage(kMiB);
  target = dir.WPath("no-such-folder/__Package_Velmora.exe");
  Run(3, "/dl/pkg.exe");
  EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1005, 1001, 1004}));
  EXPECT_EQ(events.Events().back().progress, -2.0);
  EXPECT_TRUE(Ranges().empty());
}

}  // namespace
