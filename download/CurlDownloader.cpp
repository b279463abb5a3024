/*
 * Drives one CurlClient transfer on the worker thread. It reports START, then calls Start again
 * after a pause while a retry budget lasts. It then judges the file's stream digest against the
 * one named by the final address and reports SUCCESS, RETRY (once per object, through retried) or
 * FAIL.
 */
#include "download/CurlDownloader.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/Log.h"
#include "download/Digest.h"
#include "platform/Text.h"

CCurlDownloader::CCurlDownloader(StatusCallback callback_, const std::wstring& url_, const std::wstring& targetPath_)
    : callback(std::move(callback_)), targetPath(targetPath_), url(url_), client(url_, targetPath_, this, &OnCurlProgress) {
  // A part file from an earlier run is removed so the first Start fetches from byte 0; the retries
  // below resume from it.
  std::remove(Platform::WideToAnsi(client.GetPartFilePath(true)).c_str());
}

CCurlDownloader::~CCurlDownloader() { worker.Join(); }

void CCurlDownloader::Start() {
  worker.Run([this] { dlThreadFun(); });
}

void CCurlDownloader::dlThreadFun() {
  callback(DL_CODE_START, 1.0, L"");
  int budget = kRetryBudget;
  int r = client.Start();
  while (r != 0) {
    // Partial-file results (18) cost 1 and any other result costs 2: from a budget of 3, one other
    // result leaves 1, then an 18 leaves 0 and the download fails.
    budget -= r == 18 ? 1 : 2;
    if (budget < 1) {
      callback(DL_CODE_FAIL, r, L"LibCurl");
      return;
    }
    LogRecord(L"CurlDownLoader Code=%d", r);
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    r = client.Start();
  }

  switch (JudgeDigest(GetUrlMd5(client.RealUrl()), client.FileMd5())) {
    case DigestVerdict::kMismatch:
      callback(DL_CODE_INFO, 0.0, L"curl文件md5校验失败");
      if (!retried) {
        retried = true;
        callback(DL_CODE_RETRY, 0.0, L"LibCurl");
      } else {
        callback(DL_CODE_FAIL, 0.0, L"LibCurl");
      }
      return;  // nothing may touch this object now: the owner may have started again
    case DigestVerdict::kNoDigest:
      callback(DL_CODE_INFO, 0.0, L"curl获取url-md5失败");
      break;
    case DigestVerdict::kMatch:
      break;
  }
  callback(DL_CODE_SUCCESS, 0.0, L"LibCurl");
}

void CCurlDownloader::OnCurlProgress(void* owner, double bytesPerSecond, double, double percent) {
  auto* self = static_cast<CCurlDownloader*>(owner);
  // percent arrives as 0..100 and is passed on as a fraction: 42 becomes 0.42.
  if (bytesPerSecond > 0 && percent <= 100) self->callback(DL_CODE_PROGRESS, percent / 100, L"");
}
