// The product's package on the loopback test server, where the maker's
// server keeps it: at "/<md5>/VelmoraSetup.exe", with "/software/633"
// redirecting there.
#pragma once

#include <string>

#include "download/Digest.h"
#include "tools/test-server/TestServer.h"

namespace TestSupport {

// The final path of the package, or empty when the file cannot be served.
inline std::string ServePackage(TestServer::Server& server, const std::string& package) {
  const std::string final = "/" + GetFileMd5(package) + "/VelmoraSetup.exe";
  if (!server.ServeFile(final, package)) return {};
  server.Redirect("/software/633", final);
  return final;
}

}  // namespace TestSupport
