/*
 * Runs a multi-part download on the worker thread. Start_Down probes the address unless an earlier
 * attempt left a usable answer, then splits the length into ranges, each with a part file named by
 * the target path plus its index. It resumes each range from its part file's size and starts one
 * thread per range, each after the previous range's answer was judged. A joiner thread waits for
 * them, appends the part files into the target, judges the digest and reports once. These threads
 * share parts, digest and progress; retried makes the first failure in the downloader's life ask
 * for a retry and any later one fail.
 */
#include "download/MTCurlDownloader.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "app/Log.h"
#include "download/CurlEasy.h"
#include "download/Digest.h"
#include "download/DownloadProbe.h"
#include "download/PartJoiner.h"
#include "download/RangeSplit.h"
#include "download/RangeWriter.h"
#include "platform/Text.h"

namespace {

// 0 when stat fails, so a missing part file starts its range from its first byte.
std::int64_t ExistingSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CMTCurlDownloader::CMTCurlDownloader(StatusCallback callback_, const std::wstring& url_,
                                     const std::wstring& targetPath_)
    : callback(std::move(callback_)), targetPath(targetPath_), url(url_) {
  const std::string narrowTarget = Platform::WideToAnsi(targetPath);
  // A new downloader resumes nothing of an earlier run.
  std::remove(narrowTarget.c_str());
  DeletePartFiles(narrowTarget);
}

CMTCurlDownloader::~CMTCurlDownloader() {
  // The worker is joined first, so Start_Down cannot add threads while they are being joined; the
  // nodes are freed only after every thread using them has ended.
  worker.Join();
  JoinThreads();
  ClearParts();
  // Part files kept for a restart are of no use once the downloader is gone.
  DeletePartFiles(Platform::WideToAnsi(targetPath));
}

void CMTCurlDownloader::Start() {
  worker.Run([this] { Start_Down(); });
}

void CMTCurlDownloader::JoinThreads() {
  if (joiner.joinable()) {
    // A thread cannot join itself: when this runs on the joining thread itself, that thread is
    // detached instead.
    if (joiner.get_id() == std::this_thread::get_id())
      joiner.detach();
    else
      joiner.join();
  }
  for (std::thread& t : rangeThreads)
    if (t.joinable()) t.join();
  rangeThreads.clear();
}

void CMTCurlDownloader::Start_Down() {
  callback(DL_CODE_START, 1.0, L"");
  LogRecord(L"start download");
  // The previous attempt's joining thread has reported its end and returns now.
  JoinThreads();
  const std::string narrowTarget = Platform::WideToAnsi(targetPath);
  const std::string address = url.rfind(L"file:///", 0) == 0 ? Platform::WideToAnsi(url) : Platform::WideToUtf8(url);

  std::remove(narrowTarget.c_str());
  // Part files are kept for a resume only when progress was reported; at 0 percent they are
  // dropped.
  if (progress.LastPercent() == 0.0) DeletePartFiles(narrowTarget);

  // A retry reuses the earlier probe when it gave an address and a length of at least
  // kLeastLength.
  if (realUrl.empty() || length < kLeastLength) {
    if (!getRealDownloadUrl(address)) {
      callback(DL_CODE_FAIL, 0.0, L"LibCurl");
      return;
    }
  }

  // The first range's thread re-reads its part file into the digest, so the digest starts empty on
  // each attempt.
  digest.Reset();
  int index = 0;
  for (const ByteRange& range : SplitRanges(length)) {
    auto* node = new DownloadPartNode;
    node->partPath = narrowTarget + std::to_string(index++);
    std::int64_t existing = ExistingSize(node->partPath);
    if (existing > range.size) {
      // More than the range holds: not this file's bytes. Start the range over.
      std::remove(node->partPath.c_str());
      existing = 0;
    }
    node->received = existing;
    node->offset = range.offset;
    // Example: a range at offset 1000 whose part file holds 200 bytes is fetched from 1200. A part
    // file that already holds the whole range gives start past end, status 0 and no thread.
    node->start = range.offset + existing;
    node->end = range.Last();
    node->curl = CurlEasy::NewHandle();
    node->url = realUrl;
    node->fileLength = length;
    // Only the first range hashes as it writes (parts is empty only for it), because the digest
    // must see the file's bytes in order; JoinParts hashes the later ranges.
    if (parts.empty() && IsDigestText(expectedMd5)) node->digest = &digest;
    if (node->start > node->end) {
      node->status = 0;
    } else {
      node->status = -1;
      // Append mode keeps the bytes already there, and the range goes on after them.
      node->file = std::fopen(node->partPath.c_str(), "ab+");
      // Any status other than -1 and 0 makes the joining thread fail the attempt.
      if (!node->file) node->status = kPartFileError;
    }
    parts.push_back(node);
  }

  DownloadPartNode* started = nullptr;
  for (DownloadPartNode* node : parts) {
    if (node->status != -1) continue;
    // The next range starts once the last one's answer has been judged (a
    // server that ignores ranges is known by then), at the latest after the pause.
    if (started) started->answered.WaitFor(std::chrono::milliseconds(kStartPauseMs));
    if (parts.front()->wholeFile) break;  // the first range is fetching everything
    started = node;
    // The range is counted before its thread exists, and the thread decrements the count as it
    // ends.
    ++runningParts;
    rangeThreads.emplace_back(&downloadThreadFun, this, node);
  }
  // The joiner starts only after every range thread was added, because it walks rangeThreads and
  // would miss a later one.
  joiner = std::thread(&waitForFinishThreadFun, this);
}

bool CMTCurlDownloader::getRealDownloadUrl(const std::string& address) {
  realUrl.clear();
  expectedMd5.clear();
  length = 0;
  ProbeAnswer answer;
  // realUrl, expectedMd5 and length were cleared above, so a failed probe leaves realUrl empty and
  // the next attempt probes again.
  if (!ProbeDownload(address, answer)) return false;
  if (!answer.effectiveUrl.empty()) {
    realUrl = answer.effectiveUrl;
    LogRecord(L"Download File real url %s", Platform::Utf8ToWide(realUrl));
    expectedMd5 = GetUrlMd5(realUrl);
  }
  if (answer.length) {
    length = *answer.length;
    LogRecord(L"Download File Length %lld", static_cast<long long>(length));
  }
  // An unknown length leaves 0 or -1, below kLeastLength, and fails the probe.
  return !realUrl.empty() && length >= kLeastLength;
}

int CMTCurlDownloader::downloadExe(DownloadPartNode* node) {
  // CURLOPT_RANGE is inclusive: start 1200 and end 1499 ask for "1200-1499", which is 300 bytes.
  const std::string range = fmt::format("{}-{}", node->start, node->end);
  RangeWriter::BeginTransfer(*node);
  CURL* h = node->curl;
  int options = curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  options |= curl_easy_setopt(h, CURLOPT_URL, node->url.c_str());
  options |= curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
  options |= curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  options |= curl_easy_setopt(h, CURLOPT_MAXREDIRS, CurlEasy::kMaxRedirects);
  options |= curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WritePart);
  options |= curl_easy_setopt(h, CURLOPT_WRITEDATA, node);
  options |= curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &RangeWriter::OnHeader);
  options |= curl_easy_setopt(h, CURLOPT_HEADERDATA, node);
  options |= curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  options |= curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  options |= curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  options |= curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  options |= curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 60L);
  options |= curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
  options |= curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  options |= curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  options |= curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, CurlEasy::kLowSpeedSeconds);
  options |= curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
  options |= curl_easy_setopt(h, CURLOPT_BUFFERSIZE, CurlEasy::kReceiveBufferBytes);
  // The results are OR'd, so a nonzero value only says that some option failed; it is stored as
  // the status and ends this try.
  if (options != 0) {
    node->status = options;
    return options;
  }

  int result = curl_easy_perform(h);
  // Opened whatever the outcome, so the next range's start is not left to the timeout when no
  // answer came.
  node->answered.Open();
  if (node->rejection)
    result = node->rejection;  // nothing of the refused answer was written
  else if (result == CURLE_WRITE_ERROR && node->start > node->end)
    result = CURLE_OK;  // the server sent past the range's end; the range itself is whole
  else if (result == CURLE_OK && node->start <= node->end)
    result = CURLE_PARTIAL_FILE;  // the answer ended before the range did

  if (result != CURLE_OK)
    LogRecord(L"error:%d:%s", result, CurlEasy::ErrorText(result));
  else
    LogRecord(L"curl_easy_cleanup");
  // Clears the options for the next try; the handle itself stays in node->curl for the range's
  // retries.
  curl_easy_reset(h);
  // On failure the part file stays open, so the retry appends after what was written.
  if (result == CURLE_OK && node->file) {
    std::fclose(node->file);
    node->file = nullptr;
  }
  node->status = result;
  return result;
}

void CMTCurlDownloader::downloadThreadFun(CMTCurlDownloader* self, DownloadPartNode* node) {
  // What the part file holds already is hashed before the range adds to it.
  if (node->digest) node->digest->CatchUp(node->partPath);
  int budget = kRetryBudget;
  // With kRetryBudget 12, a partial-file result costs 1 and any other costs 2: a run of partial
  // results allows twelve retries, while other errors allow six.
  int r = self->downloadExe(node);
  // A server whose answer was refused will answer the same way again.
  while (r != 0 && r != CURLE_RANGE_ERROR && r != CURLE_BAD_CONTENT_ENCODING && budget > 0) {
    budget -= r == CURLE_PARTIAL_FILE ? 1 : 2;
    LogRecord(L"CurlDownLoader Code=%d", r);
    Pause(kRetryPauseMs);
    r = self->downloadExe(node);
  }
  if (node->file) {
    std::fclose(node->file);
    node->file = nullptr;
  }
  --self->runningParts;
}

void CMTCurlDownloader::waitForFinishThreadFun(CMTCurlDownloader* self) {
  // Every range thread has ended before parts is read, so the statuses and part files are final.
  for (std::thread& t : self->rangeThreads) t.join();
  self->rangeThreads.clear();

  const std::string narrowTarget = Platform::WideToAnsi(self->targetPath);
  // A whole file in the first part file needs none of the other ranges.
  const DownloadPartNode* first = self->parts.empty() ? nullptr : self->parts.front();
  // When the first range holds the whole file, the other ranges' statuses are ignored, since they
  // may never have run.
  const bool whole = first && first->wholeFile && first->status == 0;
  int error = 0;
  for (DownloadPartNode* node : self->parts) {
    // The first range with a nonzero status decides the error reported.
    if (node->status != 0 && !whole) {
      error = node->status;
      break;
    }
  }
  if (error != 0) {
    self->ClearParts();
    // Part files stay for a resume only when progress was reported.
    if (self->progress.LastPercent() == 0.0) DeletePartFiles(narrowTarget);
    self->FailAttempt(error);
    return;
  }

  self->progress.Reset();
  std::vector<std::string> partPaths;
  for (DownloadPartNode* node : self->parts)
    if (!whole || node == first) partPaths.push_back(node->partPath);
  const bool hashing = IsDigestText(self->expectedMd5);
  // JoinParts appends the later part files to the first, renames it to the target and succeeds
  // only when the target's size equals length; the digest goes on over the appended parts.
  const bool joined = JoinParts(partPaths, narrowTarget, self->length, hashing ? &self->digest : nullptr);
  for (std::size_t i = 1; i < partPaths.size(); ++i)
    LogRecord(L"partPath::%s", Platform::AnsiToWide(partPaths[i]));
  // Removes what the join left, such as the second part file; the first was renamed.
  DeletePartFiles(narrowTarget);
  if (!joined) {
    // Never hand on a file that may be half-joined.
    std::remove(narrowTarget.c_str());
    self->ClearParts();
    self->FailAttempt(kPartFileError);
    return;
  }

  // Without an expected digest, JudgeDigest gives kNoDigest whatever is passed, so the empty text
  // is never compared.
  const DigestVerdict verdict = JudgeDigest(self->expectedMd5, hashing ? self->digest.Hex() : "");
  if (verdict == DigestVerdict::kMismatch) {
    self->callback(DL_CODE_INFO, 0.0, L"mtcurl文件md5校验失败");
    std::remove(narrowTarget.c_str());
    self->ClearParts();
    // retried is shared with FailAttempt, so the downloader makes one retry request in its life,
    // whichever failure asks first.
    if (self->retried) {
      LogRecord(L"finish recv, md5 chaek failed and retry failed.");
      self->callback(DL_CODE_FAIL, 0.0, L"LibCurl");
    } else {
      self->retried = true;
      LogRecord(L"finish recv, md5 chaek failed retry once.");
      self->callback(DL_CODE_RETRY, 0.0, L"LibCurl");
    }
    return;
  }
  if (verdict == DigestVerdict::kNoDigest) {
    self->callback(DL_CODE_INFO, 0.0, L"mtcurl获取url-md5失败");
  }
  LogRecord(L"finish recv");
  self->ClearParts();
  self->callback(DL_CODE_SUCCESS, 0.0, L"LibCurl");
}

// progress is reset only on the final failure. After a RETRY it keeps its percent, so the next
// Start_Down keeps the part files and resumes them.
void CMTCurlDownloader::FailAttempt(int error) {
  if (retried) {
    progress.Reset();
    callback(DL_CODE_FAIL, error, L"LibCurl");
  } else {
    retried = true;
    callback(DL_CODE_RETRY, error, L"LibCurl");
  }
}

std::size_t CMTCurlDownloader::WritePart(char* ptr, std::size_t size, std::size_t nmemb, void* node) {
  return RangeWriter::Write(ptr, size, nmemb, node);
}

// Ignores libcurl's per-handle counters and sums every range's received bytes over the whole
// length: with length 1000000 and ranges holding 300000 and 200000 bytes, percent is 50.
int CMTCurlDownloader::ReportProgress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* self = static_cast<CMTCurlDownloader*>(clientp);
  // Range threads call this concurrently, and the lock keeps progress and its reports in order.
  std::lock_guard guard(self->lock);
  double percent = 0.0;
  if (self->length >= kLeastLength) {
    const bool whole = self->parts.front()->wholeFile;
    for (const DownloadPartNode* node : self->parts) {
      const std::int64_t received = node->received;
      if (received > 0) percent += static_cast<double>(received) * 100.0 / static_cast<double>(self->length);
      if (whole) break;  // the first range's bytes are all there is
    }
  }
  // A report goes out only when progress.Evaluate returns a fraction.
  if (const auto fraction = self->progress.Evaluate(std::time(nullptr), percent))
    self->callback(DL_CODE_PROGRESS, *fraction, L"");
  // 0 lets the transfer go on.
  return 0;
}

// Frees each node with its handle and any part file still open; the part files on disk are left in
// place.
void CMTCurlDownloader::ClearParts() {
  for (DownloadPartNode* node : parts) {
    if (node->curl) curl_easy_cleanup(node->curl);
    if (node->file) std::fclose(node->file);
    delete node;
  }
  parts.clear();
}

void CMTCurlDownloader::DeletePartFiles(const std::string& narrowTargetPath) {
  // Only the part files of ranges 0 and 1 are removed.
  std::remove((narrowTargetPath + "0").c_str());
  std::remove((narrowTargetPath + "1").c_str());
}
