// What holds for every download type alike: the package is stored exactly as
// the server holds it, never in a content coding.
#include <gtest/gtest.h>

#include "tests/download/DownloaderFixture.h"

namespace {

using namespace DownloadTest;
using TestServer::Behaviour;

using EveryDownloaderTest = DownloaderFixture;

TEST_F(EveryDownloaderTest, AServerThatCompressesWhenAskedServesThePackageAsItIs) {
  const std::string package = ServePackage(kMiB + 5, Behaviour{.gzipWhenAsked = true});
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    events.Clear();
    Run(type, "/dl/pkg.exe");
    EXPECT_EQ(events.Codes(), (std::vector<int>{1001, 1003}));
    EXPECT_TRUE(ReadFile(TargetPath()) == package);
  }
  for (const auto& request : server.Requests()) EXPECT_EQ(request.acceptEncoding, "") << request.method;
}

// A body that names a content coding is not the package's bytes, whatever
// they happen to be: it is refused before anything of it is stored.
TEST_F(EveryDownloaderTest, ABodyInAContentCodingIsNeverStored) {
  ServePackage(kMiB + 5, Behaviour{.claimedEncoding = "gzip"});
  const struct {
    int type;
    std::vector<int> codes;
  } cases[] = {
      {1, {1001, 1004}},
      {2, {1001, 1004}},
      {3, {1001, 1005, 1001, 1004}},  // the refused range is not retried; the attempt is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    events.Clear();
    Run(c.type, "/dl/pkg.exe");
    EXPECT_EQ(events.Codes(), c.codes);
    EXPECT_EQ(events.Events().back().progress, 61.0);  // CURLE_BAD_CONTENT_ENCODING
    EXPECT_EQ(ReadFile(TargetPath()), "");
  }
}

}  // namespace
