/*
 * Downloads a URL into a ".part" file beside the target path, resuming whatever part file is
 * already there, and renames it to the target only when its size equals the probed length. Start
 * probes first: a HEAD that follows redirects gives the effective address and the length, and if
 * that yields neither, a second pair of probes tries again. Transfer then runs one libcurl
 * transfer whose write, header and progress callbacks all reach the client through `this`. The
 * curl and partFile members are set only for the span of that transfer. When GetUrlMd5 of the
 * effective address is digest text, the digest is fed from the bytes already on disk and from each
 * block written.
 */
#include "download/CurlClient.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/Log.h"
#include "download/CurlEasy.h"
#include "download/Digest.h"
#include "download/HttpHeader.h"
#include "platform/Text.h"

namespace {

// Size in bytes, or -1 when stat fails, which includes a file that does not exist.
std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// The strerror text, widened and cut to at most 199 characters.
std::wstring ErrnoText(int error) { return Platform::AnsiToWide(std::strerror(error)).substr(0, 199); }

}  // namespace

CurlClient::CurlClient(const std::wstring& url_, const std::wstring& filePath_, void* owner_, ProgressHook hook)
    : url(url_), filePath(filePath_), owner(owner_), progressHook(hook) {}

// Removing the part file here means an unfinished download does not outlive its client.
CurlClient::~CurlClient() {
  std::remove(Platform::WideToAnsi(GetPartFilePath(true)).c_str());
  abort = true;
}

// For example "setup.exe" becomes "setup.exe.part".
std::wstring CurlClient::GetPartFilePath(bool withPart) const { return withPart ? filePath + L".part" : filePath; }

int CurlClient::Start() {
  LogRecord(L"start download");
  const std::string partPath = Platform::WideToAnsi(GetPartFilePath(true));
  const std::string targetPath = Platform::WideToAnsi(filePath);
  const std::string address = url.rfind(L"file:///", 0) == 0 ? Platform::WideToAnsi(url) : Platform::WideToUtf8(url);

  // realUrl and totalLength are members, so a later Start on the same client skips the probe once
  // an earlier one found both.
  if (realUrl.empty() || totalLength < kLeastLength) {
    CURL* head = Head(address);
    realUrl = GetRealUrl(head);
    totalLength = GetDownloadFileLength(head);
    if (head) curl_easy_cleanup(head);
  }
  // GetRealUrl_Str falls back to the address itself, so realUrl is non-empty after this step
  // unless the address was empty.
  if (realUrl.empty() || totalLength < kLeastLength) {
    realUrl = GetRealUrl_Str(address);
    if (!realUrl.empty()) totalLength = GetDownloadFileLength_Str(realUrl);
  }

  hashing = IsDigestText(GetUrlMd5(realUrl));
  // With no usable length nothing is transferred, since FinishTransfer could not judge the part
  // file.
  int result = totalLength < kLeastLength ? kLengthUnknown : Transfer(partPath);
  LogRecord(L"error:%d:%s", result, CurlEasy::ErrorText(result));
  if (result == 0) {
    if (hashing) digest.CatchUp(partPath);  // bytes the writer could not hash in order
    // The old target goes first so that the rename does not meet an existing file.
    std::remove(targetPath.c_str());
    if (std::rename(partPath.c_str(), targetPath.c_str()) != 0) {
      // Reporting success without the file would hand the installer nothing.
      lastError = ErrnoText(errno);
      result = kPartFileError;
      LogRecord(L"error:%d:%s", result, lastError);
    }
  }
  LogRecord(L"end download");
  return result;
}

int CurlClient::Transfer(const std::string& partPath) {
  CurlEasy::Handle handle(CurlEasy::NewHandle());
  if (!handle) return kNoHandle;
  // "ab+" keeps the bytes already there and appends each write after them.
  FILE* file = std::fopen(partPath.c_str(), "ab+");
  if (!file) {
    lastError = ErrnoText(errno);
    return kPartFileError;
  }
  curl = handle.get();
  partFile = file;
  // Reset for each transfer; OnHeader sets it again for each answer.
  encodedAnswer = false;

  // No Accept-Encoding: a server that honours one sends a compressed body
  // without a length, and the file is stored exactly as received.
  CurlEasy::List headers(curl_slist_append(nullptr, "Connection: keep-alive"));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 10L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
  int options = curl_easy_setopt(curl, CURLOPT_URL, realUrl.c_str());
  options |= curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  options |= curl_easy_setopt(curl, CURLOPT_MAXREDIRS, CurlEasy::kMaxRedirects);
  options |= curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlClient::WriteToFile);
  options |= curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  options |= curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlClient::OnHeader);
  options |= curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  options |= curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  options |= curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlClient::ProgressCallback);
  options |= curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  options |= curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  options |= curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
  // A server that stops sending while keeping the connection would otherwise
  // hold the transfer for ever: TCP keepalive is answered by its kernel.
  options |= curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  options |= curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, CurlEasy::kLowSpeedSeconds);
  options |= curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  options |= curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, CurlEasy::kReceiveBufferBytes);

  // resumeFrom is -1 without a part file, while partSize never goes below 0. A part file of 1000
  // bytes resumes from byte 1000.
  resumeFrom = FileSize(partPath);
  partSize = std::max<std::int64_t>(resumeFrom, 0);
  // What the part file holds already is hashed before the transfer adds to it.
  if (hashing) digest.CatchUp(partPath);
  if (resumeFrom >= 1) options |= curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t{resumeFrom});

  // A failed option leaves a non-zero combination of codes and skips the transfer altogether.
  int result = options ? options : curl_easy_perform(curl);
  if (encodedAnswer) result = CURLE_BAD_CONTENT_ENCODING;  // nothing of it was written
  long responseCode = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
  // Cleared before the handle and the file are released, so the members never point at either
  // afterwards.
  curl = nullptr;
  partFile = nullptr;
  handle.reset();
  std::fclose(file);
  FinishTransfer(result, responseCode, partPath);
  return result;
}

// Judges the part file after the transfer, so that only a file of the probed
// length is ever renamed to the target.
void CurlClient::FinishTransfer(int& result, long responseCode, const std::string& partPath) const {
  // Each error other than those below is returned unchanged and the part file is kept for the next
  // resume.
  if (result == CURLE_RANGE_ERROR) {
    // The server cannot continue the part file: the next transfer starts over.
    std::remove(partPath.c_str());
    return;
  }
  const std::int64_t size = FileSize(partPath);
  const auto expected = static_cast<std::int64_t>(totalLength);
  // 416 to a resumed request: the part file already holds the whole file, or more.
  const bool nothingLeft = result == CURLE_HTTP_RETURNED_ERROR && responseCode == 416 && resumeFrom > 0;
  // Example: totalLength 5000, a resume from 5000 answered with 416, and a part file of 5000 bytes
  // counts as a finished download.
  if (nothingLeft && size == expected) result = 0;
  if (result != 0 && !(nothingLeft && size > expected)) return;
  // Example: with totalLength 5000, a clean end at 4000 bytes gives CURLE_PARTIAL_FILE, and 5200
  // bytes removes the file and gives CURLE_BAD_DOWNLOAD_RESUME.
  if (size < expected) {
    result = CURLE_PARTIAL_FILE;  // the connection ended cleanly before the whole file came
  } else if (size > expected) {
    std::remove(partPath.c_str());  // more bytes than the file has: the part file cannot be trusted
    result = CURLE_BAD_DOWNLOAD_RESUME;
  }
}

// A non-zero return makes libcurl abort the transfer, which is how abort takes effect.
int CurlClient::ProgressCallback(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* self = static_cast<CurlClient*>(clientp);
  if (self->abort) return 1;
  const std::int64_t now = std::time(nullptr);
  // lastTick throttles the reports to one per second of wall time.
  if (now - self->lastTick < 1) return 0;
  self->lastTick = now;

  curl_off_t speed = 0;
  curl_easy_getinfo(self->curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
  double percent;
  if (self->totalLength > kLeastLength) {
    // dlnow counts only this transfer, so the resumed bytes are added. With a total of 10,000,000,
    // 4,000,000 resumed and 1,000,000 received, this gives 50%.
    percent = static_cast<double>(dlnow + std::max<std::int64_t>(self->resumeFrom, 0)) / self->totalLength * 100.0;
  } else if (dltotal > 0 && dlnow > 0) {
    percent = static_cast<double>(dlnow) * 100.0 / static_cast<double>(dltotal);
  } else {
    return 0;
  }
  // A zero percentage is never passed to the hook.
  if (percent == 0.0) return 0;
  if (self->progressHook) self->progressHook(self->owner, static_cast<double>(speed), 0.0, percent);
  if (dltotal != 0)
    LogRecord(L" %dM %dM   progress:%f%%  speed:%f \n", static_cast<int>(dlnow / 1048576),
              static_cast<int>(dltotal / 1048576), static_cast<double>(static_cast<float>(percent)),
              static_cast<double>(static_cast<float>(static_cast<double>(speed) / 1024.0)));
  return 0;
}

std::size_t CurlClient::WriteToFile(char* ptr, std::size_t size, std::size_t nmemb, void* client) {
  auto* self = static_cast<CurlClient*>(client);
  // Returning fewer bytes than offered makes libcurl stop with a write error, so a compressed body
  // ends the transfer before any of it is stored.
  if (!self || !self->partFile || self->encodedAnswer) return 0;
  const std::size_t written = std::fwrite(ptr, 1, size * nmemb, self->partFile);
  // partSize is the file offset of this block, and it grows only after the block is handed to the
  // digest.
  if (self->hashing) self->digest.Written(ptr, written, self->partSize);
  self->partSize += static_cast<std::int64_t>(written);
  return written;
}

std::size_t CurlClient::OnHeader(char* buffer, std::size_t size, std::size_t nitems, void* client) {
  auto* self = static_cast<CurlClient*>(client);
  const std::string_view line(buffer, size * nitems);
  // Redirects and interim answers each bring their own header block; a new status line clears the
  // flag so that only the final answer's Content-Encoding counts.
  if (HttpHeader::IsStatusLine(line))
    self->encodedAnswer = false;  // only the final answer's body is written
  else if (const auto coding = HttpHeader::Value(line, "Content-Encoding"))
    self->encodedAnswer = HttpHeader::IsContentCoding(*coding);
  return size * nitems;
}

// Options every probe shares after its address. A HEAD that gets no byte for
// the low-speed time is given up like a stalled transfer.
int CurlClient::SetProbeOptions(CURL* handle, const std::string& address, bool followRedirects, bool withHeader) {
  // The codes are OR-ed, so any non-zero result means at least one option failed, without saying
  // which one.
  int options = curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  if (followRedirects) {
    options |= curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    options |= curl_easy_setopt(handle, CURLOPT_MAXREDIRS, CurlEasy::kMaxRedirects);
  }
  if (withHeader) options |= curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
  options |= curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  options |= curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
  options |= curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 60L);
  options |= curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  options |= curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  options |= curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, CurlEasy::kLowSpeedSeconds);
  return options;
}

std::size_t CurlClient::DiscardBody(char*, std::size_t size, std::size_t nmemb, void*) { return size * nmemb; }

// The handle comes back even when the request failed, so that the caller can read its info; the
// caller owns it and must clean it up.
CURL* CurlClient::Head(const std::string& address) {
  CURL* handle = CurlEasy::NewHandle();
  if (!handle) return nullptr;
  int result = SetProbeOptions(handle, address, true, false);
  if (result == 0) {
    result = curl_easy_perform(handle);
    if (result != 0) LogRecord(L"error:%d:%s", result, CurlEasy::ErrorText(result));
  }
  LogRecord(L"error:%d:%s", result, CurlEasy::ErrorText(result));
  return handle;
}

std::string CurlClient::GetRealUrl(CURL* handle) {
  char* effective = nullptr;
  if (!handle || curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective) return "";
  return effective;
}

double CurlClient::GetDownloadFileLength(CURL* handle) {
  if (!handle) return -1.0;
  curl_off_t length = -1;
  const int lengthResult = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  LogRecord(L"error:%d:%s", lengthResult, CurlEasy::ErrorText(lengthResult));
  long code = 0;
  const int codeResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  // The length is trusted only for codes 200 to 399; a libcurl length of -1 (unknown) also comes
  // back as -1.
  if (lengthResult != CURLE_OK || codeResult != CURLE_OK || code < 200 || code > 399) return -1.0;
  return static_cast<double>(length);
}

std::string CurlClient::GetRealUrl_Str(const std::string& address) {
  CurlEasy::Handle handle(CurlEasy::NewHandle());
  std::string effective;
  if (handle) {
    int result = SetProbeOptions(handle.get(), address, true, false);
    if (result == 0) result = curl_easy_perform(handle.get());
    if (result != 0)
      LogRecord(L"error:%d:%s", result, CurlEasy::ErrorText(result));
    else
      effective = GetRealUrl(handle.get());
  }
  // A failed probe or one with no effective address leaves the given address in use.
  return effective.empty() ? address : effective;
}

double CurlClient::GetDownloadFileLength_Str(const std::string& address) {
  CurlEasy::Handle handle(CurlEasy::NewHandle());
  if (!handle) return -1.0;
  // This probe does not follow redirects, and the length is read even when the request failed or
  // was never made, giving -1 when none is known.
  if (SetProbeOptions(handle.get(), address, false, true) == 0) curl_easy_perform(handle.get());
  curl_off_t length = -1;
  curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  long code = 0;
  const int codeResult = curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &code);
  LogRecord(L"error:%d:%s", codeResult, CurlEasy::ErrorText(codeResult));
  return length < 0 ? -1.0 : static_cast<double>(length);
}
