// Reading the header lines libcurl hands to a header function.
#pragma once

#include <optional>
#include <string_view>

namespace HttpHeader {

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Without blanks and line ends at either end.
std::string_view Trim(std::string_view text);

// A status line ("HTTP/1.1 200 OK") starts a new answer, after a redirect or
// an interim answer: what earlier lines said no longer applies.
bool IsStatusLine(std::string_view line);

// The trimmed value of a "<name>: <value>" line (the name compared without
// case), or nothing when the line is another header.
std::optional<std::string_view> Value(std::string_view line, std::string_view name);

// True when a Content-Encoding value names a coding: the body is then not
// the file's own bytes. "identity" and an empty value name none.
bool IsContentCoding(std::string_view contentEncoding);

}  // namespace HttpHeader
