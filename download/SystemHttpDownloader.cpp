/*
 * Downloads one file on a worker thread with SystemHttpClient straight into the target path, and
 * reports start, progress and a final success or failure through the callback. Once the request
 * ends, it checks the HTTP status, checks the file's size against any announced Content-Length,
 * and checks an MD5 that GetUrlMd5 gives for the address that answered.
 */
#include "download/SystemHttpDownloader.h"

#include <sys/stat.h>

#include <ctime>
#include <optional>

#include "app/Log.h"
#include "download/CurlEasy.h"
#include "download/Digest.h"
#include "download/ProgressAggregator.h"
#include "download/SystemHttpClient.h"
#include "platform/Text.h"

SystemHttpDownloader::SystemHttpDownloader(StatusCallback callback_, const std::wstring& url_,
                                           const std::wstring& targetPath_)
    : callback(std::move(callback_)), targetPath(targetPath_), url(url_) {}

// Waits for the worker, so DownloadToFile never outlives the object whose members it uses.
SystemHttpDownloader::~SystemHttpDownloader() { worker.Join(); }

void SystemHttpDownloader::Start() {
  worker.Run([this] { DownloadToFile(); });
}

void SystemHttpDownloader::DownloadToFile() {
  callback(DL_CODE_START, 1.0, L"");
  const std::string narrowTarget = Platform::WideToAnsi(targetPath);
  SystemHttpClient client(url);
  client.SetResponseFile(targetPath);
  ProgressAggregator progress;
  client.SetProgressHook([&](double percent) {
    // Runs on the worker thread inside libcurl's progress callback; the owner hears only of the
    // fractions Evaluate returns.
    if (const auto fraction = progress.Evaluate(std::time(nullptr), percent))
      callback(DL_CODE_PROGRESS, *fraction, L"");
  });
  const bool sent = client.SendHttpRequest(L"GET");
  const int status = client.StatusNumber();
  LogRecord(L"error:%d:%s status:%d", static_cast<int>(client.LastError()),
            CurlEasy::ErrorText(static_cast<int>(client.LastError())), status);

  // The result the owner learns: the failure's code, the HTTP status of an
  // answer that is no file, 18 for a file shorter or longer than announced,
  // 0 for a digest mismatch.
  std::optional<int> error;
  if (!sent) {
    error = static_cast<int>(client.LastError());
  } else if (status < 200 || status > 299) {
    error = status;
  } else {
    struct stat st {};
    const bool present = ::stat(narrowTarget.c_str(), &st) == 0;
    // A missing file fails, and so does a size that differs from an announced length; with no
    // announced length, any size passes.
    if (!present || (client.HasContentLength() && static_cast<std::uint64_t>(st.st_size) != client.ContentLength())) {
      error = 18;
    } else {
      // Only kMismatch fails; any other verdict counts as a match.
      if (CheckFileDigest(narrowTarget, GetUrlMd5(client.EffectiveUrl())) == DigestVerdict::kMismatch) {
        LogRecord(L"md5 check failed");
        // 0 is still a failure, because the optional now holds a value.
        error = 0;
      }
    }
  }
  if (error)
    callback(DL_CODE_FAIL, *error, L"LibCurl");
  else
    callback(DL_CODE_SUCCESS, 0.0, L"LibCurl");
}
