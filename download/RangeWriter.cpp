/*
 * Stores one range of a multi-part download in its part file from libcurl's callbacks.
 * BeginTransfer clears the node's answer state before each transfer. OnHeader records the final
 * answer's Content-Range and content coding. Write judges the answer once, on its first body
 * bytes, before storing any. A refused answer or a finished range makes Write take nothing, which
 * ends the transfer; accepted bytes move node.start and node.received forward and go to the node's
 * digest.
 */
#include "download/RangeWriter.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "download/HttpHeader.h"
#include "download/StreamDigest.h"

namespace RangeWriter {
namespace {

using HttpHeader::StartsWithNoCase;
using HttpHeader::Trim;

// Longest Content-Range value kept; the rest of a longer header is dropped.
constexpr std::size_t kMostContentRange = 256;

bool ParseNumber(std::string_view s, std::int64_t& value) {
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Only a whole string of digits passes: an empty string, trailing text or a negative value gives
  // false.
  return error == std::errc() && end == s.data() + s.size() && value >= 0;
}

// A 200 carries the whole file, as long as the probe said when it names a length.
bool IsWholeFile(long status, std::int64_t answerLength, std::int64_t fileLength) {
  return status == 200 && (answerLength < 0 || answerLength == fileLength);
}

// A server that ignores ranges answers with 200 and the whole file: the
// first range takes it as one stream, from byte 0 (what its part file held is
// dropped), provided it is as long as the probe said.
bool TakeWholeBody(DownloadPartNode& node, long status, std::int64_t answerLength) {
  if (node.offset != 0 || !IsWholeFile(status, answerLength, node.fileLength)) return false;
  // The flush comes before ftruncate so that buffered bytes of the old content are not written
  // after the file is emptied. Example: a first range resumed at 1000 of a 5000-byte file that
  // gets a 200 of 5000 bytes is emptied, restarts at 0 and ends at 4999.
  if (node.start > 0 && (std::fflush(node.file) != 0 || ::ftruncate(::fileno(node.file), 0) != 0)) return false;
  node.start = 0;
  node.received = 0;
  if (node.digest) node.digest->Reset();
  node.end = node.fileLength - 1;
  node.wholeFile = true;
  return true;
}

// 0 when the answer is taken, else the result that refuses it.
int Judge(DownloadPartNode& node) {
  if (node.encodedAnswer) return CURLE_BAD_CONTENT_ENCODING;  // the bytes are not the file's
  long status = 0;
  curl_easy_getinfo(node.curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t answerLength = -1;
  curl_easy_getinfo(node.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &answerLength);
  // A fitting answer is tried first, so a 206 or a whole-file 200 keeps the part file's bytes;
  // only otherwise may a 200 restart the first range.
  if (AnswerFitsRange(status, node.contentRange, answerLength, node.start, node.end, node.fileLength) ||
      TakeWholeBody(node, status, answerLength))
    return 0;
  return CURLE_RANGE_ERROR;
}

}  // namespace

void BeginTransfer(DownloadPartNode& node) {
  node.contentRange.clear();
  node.encodedAnswer = false;
  node.answerChecked = false;
  node.rejection = 0;
}

std::size_t OnHeader(char* buffer, std::size_t size, std::size_t nitems, void* userdata) {
  auto& node = *static_cast<DownloadPartNode*>(userdata);
  const std::string_view line(buffer, size * nitems);
  // A status line starts a new answer, after a redirect for instance, so what an earlier answer
  // said is dropped.
  if (HttpHeader::IsStatusLine(line)) {
    node.contentRange.clear();
    node.encodedAnswer = false;
  } else if (const auto range = HttpHeader::Value(line, "Content-Range")) {
    node.contentRange = range->substr(0, kMostContentRange);
  } else if (const auto coding = HttpHeader::Value(line, "Content-Encoding")) {
    node.encodedAnswer = HttpHeader::IsContentCoding(*coding);
  }
  return size * nitems;
}

bool AnswerFitsRange(long status, const std::string& contentRange, std::int64_t answerLength, std::int64_t start,
                     std::int64_t end, std::int64_t fileLength) {
  if (status == 200) return start == 0 && end == fileLength - 1 && IsWholeFile(status, answerLength, fileLength);
  if (status != 206) return false;
  // "bytes <first>-<last>/<length or *>"
  std::string_view s = contentRange;
  if (!StartsWithNoCase(s, "bytes ")) return false;
  s = Trim(s.substr(6));
  const auto dash = s.find('-');
  const auto slash = s.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
  std::int64_t first, last, length;
  if (!ParseNumber(s.substr(0, dash), first) || !ParseNumber(s.substr(dash + 1, slash - dash - 1), last)) return false;
  if (first != start || last < first) return false;
  const std::string_view total = s.substr(slash + 1);
  return total == "*" || (ParseNumber(total, length) && length == fileLength);
}

std::size_t Write(char* ptr, std::size_t size, std::size_t nmemb, void* userdata) {
  auto& node = *static_cast<DownloadPartNode*>(userdata);
  if (!node.file || node.start > node.end) return 0;
  // Judged once, when the headers are complete; node.answered opens whatever the verdict, and
  // returning 0 makes libcurl end the transfer with a write error.
  if (!node.answerChecked) {
    node.answerChecked = true;
    node.rejection = Judge(node);
    node.answered.Open();
    if (node.rejection) return 0;
  }
  const std::int64_t n = static_cast<std::int64_t>(size * nmemb);
  // Bytes past the range's end are cut, and returning fewer than n ends the transfer. Example: end
  // 1999, start 1900, n 300 gives take 100.
  const std::int64_t take = std::min(n, node.end - node.start + 1);
  const auto written = static_cast<std::int64_t>(std::fwrite(ptr, 1, static_cast<std::size_t>(take), node.file));
  // start - offset is the part file's size before this write: a part that begins at byte 1000 and
  // now stands at 1500 passes 500.
  if (node.digest) node.digest->Written(ptr, static_cast<std::size_t>(written), node.start - node.offset);
  node.start += written;
  node.received += written;
  return static_cast<std::size_t>(written);
}

}  // namespace RangeWriter
