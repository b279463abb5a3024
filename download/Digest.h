// The package's expected digest, taken from its address, and the digest of a file.
#pragma once

#include <string>

// The last directory component of an address: ".../<md5>/<file>" gives
// "<md5>"; "" when the address has fewer than two slashes. The caller accepts
// it as a digest only when it has exactly 32 characters.
std::string GetUrlMd5(const std::string& address);

// 32 lower-case hexadecimal digits of the file's MD5; "" when the path is
// empty or the file cannot be read.
std::string GetFileMd5(const std::string& path);

// True when the text can stand for an MD5 digest (exactly 32 characters).
inline bool IsDigestText(const std::string& text) { return text.size() == 32; }

// What the check of a downloaded file against the digest of its address found.
enum class DigestVerdict {
  kNoDigest,  // the address names no digest: the file is accepted unverified
  kMatch,
  kMismatch,
};

// Judges a computed digest against the expected one; an empty computed
// digest (the file could not be read) is a mismatch.
DigestVerdict JudgeDigest(const std::string& expected, const std::string& computed);

// Judges the file at path; it is read only when a digest is expected. A file
// that is missing or cannot be read to its end is a mismatch.
DigestVerdict CheckFileDigest(const std::string& path, const std::string& expected);
