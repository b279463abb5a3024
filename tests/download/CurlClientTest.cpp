/*
 * Tests CurlClient's probes and its resumable transfer against the loopback test server. The
 * static probes send a HEAD request, follow redirects and report the final address and
 * Content-Length, with -1 for a failed length probe. Start downloads into the target path plus
 * ".part", resuming with a Range header when a part file exists, and renames it to the target on
 * success. A part file the server cannot continue is deleted, so the next Start begins at byte 0.
 * The fixture serves a package of 2 MiB plus 5 bytes under a path holding its MD5, reached from
 * /dl/pkg.exe through two redirects.
 */
#include "download/CurlClient.h"

#include <gtest/gtest.h>

#include "download/CurlEasy.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/test-server/TestServer.h"

namespace {

using namespace DownloadTest;
using TestServer::Behaviour;

class CurlClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    package = MakeBytes(2 * kMiB + 5);
    // The digest in the path is what gives the client a FileMd5; the /plain/ case shows that an
    // address without one leaves it empty.
    finalPath = "/" + Md5Of(package) + "/pkg.exe";
    server.Serve(finalPath, package);
    server.Redirect("/dl/pkg.exe", "/hop/pkg.exe");
    server.Redirect("/hop/pkg.exe", finalPath);
  }

  TestServer::Server server;
  TempDir dir;
  std::string package;
  std::string finalPath;
};

TEST_F(CurlClientTest, ProbesFollowRedirectsToTheFinalAddressAndItsLength) {
  CURL* head = CurlClient::Head(server.Url("/dl/pkg.exe"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(CurlClient::GetRealUrl(head), server.Url(finalPath));
  EXPECT_EQ(CurlClient::GetDownloadFileLength(head), static_cast<double>(package.size()));
  // Head returns an easy handle that the caller must clean up.
  curl_easy_cleanup(head);

  EXPECT_EQ(CurlClient::GetRealUrl_Str(server.Url("/dl/pkg.exe")), server.Url(finalPath));
  EXPECT_EQ(CurlClient::GetDownloadFileLength_Str(server.Url(finalPath)), static_cast<double>(package.size()));
}

TEST_F(CurlClientTest, ProbesOfMissingOrUnreachableAddresses) {
  CURL* head = CurlClient::Head(server.Url("/missing"));
  // A 404 on the probe gives a length of -1.
  EXPECT_EQ(CurlClient::GetDownloadFileLength(head), -1.0);  // 404
  curl_easy_cleanup(head);
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(TestServer::UnusedPort()) + "/pkg.exe";
  // An unreachable address comes back unchanged from GetRealUrl_Str, and its length as -1.
  EXPECT_EQ(CurlClient::GetRealUrl_Str(unreachable), unreachable);
  EXPECT_EQ(CurlClient::GetDownloadFileLength_Str(unreachable), -1.0);
}

TEST_F(CurlClientTest, AFileAddressGetsItsLengthWithoutAResponseCode) {
  WriteFile(dir.Path("local.bin"), package);
  EXPECT_EQ(CurlClient::GetDownloadFileLength_Str("file://" + dir.Path("local.bin")),
            static_cast<double>(package.size()));
}

TEST_F(CurlClientTest, UnknownOrSmallLengthGivesMinus998WithoutTouchingThePartFile) {
  server.Serve("/nolength.exe", package, Behaviour{.sendLength = false});
  server.Serve("/small.exe", MakeBytes(kMiB - 1));
  server.Redirect("/loop1", "/loop2");
  server.Redirect("/loop2", "/loop1");
  // Three inputs make Start return kLengthUnknown after the probes: a missing Content-Length, a
  // length of 1 MiB minus one byte and a redirect loop. In each case this happens before any GET
  // and before a part file is created.
  for (const char* path : {"/nolength.exe", "/small.exe", "/loop1"}) {
    CurlClient client(Platform::Utf8ToWide(server.Url(path)), dir.WPath("pkg.exe"), nullptr, nullptr);
    EXPECT_EQ(client.Start(), CurlClient::kLengthUnknown) << path;
    EXPECT_FALSE(Exists(dir.Path("pkg.exe.part"))) << path;
    EXPECT_TRUE(server.Requests("GET", path).empty()) << path;
  }
}

TEST_F(CurlClientTest, ResumesFromThePartFileAndRenamesItOnSuccess) {
  TestSupport::LogCapture log;
  const std::int64_t n = 1234567;
  // The first 1234567 bytes are on disk already, so the single GET must ask for "bytes=1234567-".
  WriteFile(dir.Path("pkg.exe.part"), package.substr(0, n));
  {
    // The block ends the client before the files and the log are inspected.
    CurlClient client(Platform::Utf8ToWide(server.Url("/dl/pkg.exe")), dir.WPath("pkg.exe"), nullptr, nullptr);
    EXPECT_EQ(client.Start(), 0);
    EXPECT_EQ(client.RealUrl(), server.Url(finalPath));
  }
  const auto gets = server.Requests("GET", finalPath);
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].range, "bytes=" + std::to_string(n) + "-");
  EXPECT_TRUE(ReadFile(dir.Path("pkg.exe")) == package);
  EXPECT_FALSE(Exists(dir.Path("pkg.exe.part")));
  const auto messages = log.Messages("CurlClient::Start");
  // Start logs a first and a last message, with libcurl's result code and text in between.
  EXPECT_EQ(messages.front(), "start download");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "error:0:No error"), messages.end());
  EXPECT_EQ(messages.back(), "end download");
}

// The digest is of the file as stored: what the part file held before the
// transfer is read from disk, the rest is hashed as it arrives.
TEST_F(CurlClientTest, TheDigestIsTakenOfThePartFileAndTheBytesAsTheyArrive) {
  const std::string otherPrefix = MakeBytes(1234567, 99);
  const struct {
    const char* what;
    std::string path, partFile;
  } cases[] = {
      {"no part file", "/dl/pkg.exe", ""},
      {"the file's own prefix", "/dl/pkg.exe", package.substr(0, 1234567)},
      {"a prefix of other bytes", "/dl/pkg.exe", otherPrefix},
      {"no digest in the address", "/plain/pkg.exe", ""},
  };
  server.Serve("/plain/pkg.exe", package);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.Path("pkg.exe"));
    // A part file is written only for the cases that name one; the target is removed first so each
    // case starts without a finished file.
    if (!c.partFile.empty()) WriteFile(dir.Path("pkg.exe.part"), c.partFile);
    CurlClient client(Platform::Utf8ToWide(server.Url(c.path)), dir.WPath("pkg.exe"), nullptr, nullptr);
    ASSERT_EQ(client.Start(), 0);
    const std::string stored = ReadFile(dir.Path("pkg.exe"));
    EXPECT_EQ(client.FileMd5(), c.path == "/plain/pkg.exe" ? "" : Md5Of(stored));
    // A part file of other bytes is resumed as it stands, so the stored file differs from the
    // package, yet the digest still matches what was stored.
    EXPECT_EQ(stored == package, c.partFile != otherPrefix);
  }
}

TEST_F(CurlClientTest, APartFileTheServerCannotContinueIsStartedOver) {
  struct Case {
    const char* what;
    std::string partFile;
    bool honourRanges;
    int firstResult;  // then the next transfer starts from byte 0 and completes
  } cases[] = {
      {"server ignores the range", package.substr(0, 1000), false, CURLE_RANGE_ERROR},
      {"part file longer than the file", package + "junk", true, CURLE_BAD_DOWNLOAD_RESUME},
      {"part file already whole", package, true, 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.Path("pkg.exe"));
    server.Serve(finalPath, package, Behaviour{.honourRanges = c.honourRanges});
    WriteFile(dir.Path("pkg.exe.part"), c.partFile);
    CurlClient client(Platform::Utf8ToWide(server.Url("/dl/pkg.exe")), dir.WPath("pkg.exe"), nullptr, nullptr);
    // A server that ignores Range gives CURLE_RANGE_ERROR, and a part file longer than the file
    // gives CURLE_BAD_DOWNLOAD_RESUME. A part file already whole ends at once with 0.
    EXPECT_EQ(client.Start(), c.firstResult) << c.what;
    if (c.firstResult != 0) {
      EXPECT_FALSE(Exists(dir.Path("pkg.exe"))) << c.what;
      EXPECT_FALSE(Exists(dir.Path("pkg.exe.part"))) << c.what;
      // Both files are gone after the failure, and the second Start fetches the whole package.
      EXPECT_EQ(client.Start(), 0) << c.what;
    }
    EXPECT_TRUE(ReadFile(dir.Path("pkg.exe")) == package) << c.what;
    EXPECT_EQ(client.FileMd5(), Md5Of(package)) << c.what;  // the dropped part file left nothing in it
  }
}

TEST_F(CurlClientTest, AConnectionCutShortLeavesThePartFileForTheNextTransfer) {
  const std::int64_t cut = 700000;
  server.SetRule(finalPath, [cut](const TestServer::RequestInfo& r) {
    // Only the first GET is cut after 700000 bytes; later requests get the full response.
    return Behaviour{.cutAfter = r.method == "GET" && r.index == 0 ? cut : -1};
  });
  CurlClient client(Platform::Utf8ToWide(server.Url("/dl/pkg.exe")), dir.WPath("pkg.exe"), nullptr, nullptr);
  EXPECT_EQ(client.Start(), CURLE_PARTIAL_FILE);
  // The part file keeps exactly the bytes received before the cut.
  EXPECT_EQ(std::filesystem::file_size(dir.Path("pkg.exe.part")), static_cast<std::uintmax_t>(cut));
  EXPECT_EQ(client.Start(), 0);
  EXPECT_TRUE(ReadFile(dir.Path("pkg.exe")) == package);
  // The second transfer skipped the probes: the final address and length were known.
  EXPECT_EQ(server.Requests("HEAD", "/dl/pkg.exe").size(), 1u);
  // The second transfer's range starts at the cut.
  EXPECT_EQ(server.Requests("GET", finalPath).back().range, "bytes=" + std::to_string(cut) + "-");
}

TEST_F(CurlClientTest, AnErrorStatusIsResult22AndThePartFileOpensOrFails) {
  // The HEAD answers 200 with a 2 MiB length so the probes pass, and only the GET returns 404.
  server.Serve(finalPath, package, Behaviour{.status = 404, .headStatus = 200, .headLength = 2 * kMiB});
  CurlClient client(Platform::Utf8ToWide(server.Url(finalPath)), dir.WPath("pkg.exe"), nullptr, nullptr);
  EXPECT_EQ(client.Start(), CURLE_HTTP_RETURNED_ERROR);
  EXPECT_FALSE(Exists(dir.Path("pkg.exe")));

  CurlClient noFolder(Platform::Utf8ToWide(server.Url(finalPath)), dir.WPath("missing/pkg.exe"), nullptr, nullptr);
  // A part file that cannot be created because its folder is missing gives kPartFileError, with a
  // message in LastError.
  EXPECT_EQ(noFolder.Start(), CurlClient::kPartFileError);
  EXPECT_FALSE(noFolder.LastError().empty());
}

TEST_F(CurlClientTest, ProgressIsEvaluatedAtMostOncePerWallClockSecond) {
  struct Hook {
    static void Count(void* owner, double, double, double percent) {
      auto* self = static_cast<Hook*>(owner);
      ++self->calls;
      self->percent = percent;
    }
    int calls = 0;
    double percent = 0;
  };
  // Two calls in the same second; tried again in the rare case that a second
  // boundary fell between them.
  for (int tries = 0; tries < 3; ++tries) {
    // A second boundary falling between the two calls would let both through, so such a try is
    // discarded and repeated, up to three times.
    TestSupport::LogCapture log;
    Hook hook;
    // Port 1 is never contacted here; the test calls ProgressCallback itself with the client as
    // its user pointer.
    CurlClient client(L"http://127.0.0.1:1/x", dir.WPath("pkg.exe"), &hook, &Hook::Count);
    const std::time_t before = std::time(nullptr);
    // 1 MiB of 4 MiB is 25 percent. The second call, 2 MiB of 4, comes in the same second and
    // reaches neither the hook nor the log.
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 4 * kMiB, kMiB, 0, 0), 0);
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 4 * kMiB, 2 * kMiB, 0, 0), 0);
    if (std::time(nullptr) != before) continue;
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(hook.percent, 25.0);  // no length probed yet: of the transfer's own total
    EXPECT_EQ(log.Messages("CurlClient::ProgressCallback"),
              (std::vector<std::string>{" 1M 4M   progress:25.000000%  speed:0.000000 \n"}));
    return;
  }
  ADD_FAILURE() << "no two calls within one second";
}

TEST_F(CurlClientTest, DestructionRemovesThePartFile) {
  WriteFile(dir.Path("pkg.exe.part"), "partial");
  { CurlClient client(L"http://127.0.0.1:1/x", dir.WPath("pkg.exe"), nullptr, nullptr); }
  // Destroying the client without calling Start removes a part file left by an earlier run.
  EXPECT_FALSE(Exists(dir.Path("pkg.exe.part")));
}

}  // namespace
