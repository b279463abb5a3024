/*
 * Case-blind helpers for the raw header lines libcurl passes to a header function.
 */
#include "download/HttpHeader.h"

#include <algorithm>
#include <cctype>

namespace HttpHeader {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // Bytes go through unsigned char because tolower and isspace accept only EOF or
           // unsigned char values; a negative char from a non-ASCII byte would be undefined.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool IsStatusLine(std::string_view line) { return StartsWithNoCase(line, "HTTP/"); }

std::optional<std::string_view> Value(std::string_view line, std::string_view name) {
  // The colon must follow the name directly, so the name "Content-Length" rejects
  // "Content-Length-X: 1".
  if (!StartsWithNoCase(line, name) || line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  return Trim(line.substr(name.size() + 1));
}

bool IsContentCoding(std::string_view contentEncoding) {
  const std::string_view value = Trim(contentEncoding);
  // The size test lets only the exact word match: "Identity" names no coding, but "identity2"
  // does.
  return !value.empty() && !(value.size() == 8 && StartsWithNoCase(value, "identity"));
}

}  // namespace HttpHeader
