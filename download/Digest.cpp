/*
 * Takes the expected MD5 from an address, hashes files and turns the two into a verdict.
 */
#include "download/Digest.h"

#include "download/StreamDigest.h"

std::string GetUrlMd5(const std::string& address) {
  const auto last = address.rfind('/');
  if (last == std::string::npos || last == 0) return "";
  const auto before = address.rfind('/', last - 1);
  if (before == std::string::npos) return "";
  return address.substr(before + 1, last - before - 1);
}

std::string GetFileMd5(const std::string& path) {
  if (path.empty()) return "";
  StreamDigest digest;
  return digest.CatchUp(path) ? digest.Hex() : "";
}

DigestVerdict JudgeDigest(const std::string& expected, const std::string& computed) {
  if (!IsDigestText(expected)) return DigestVerdict::kNoDigest;
  // A file that cannot be read has no digest ("") and so never matches.
  return computed == expected ? DigestVerdict::kMatch : DigestVerdict::kMismatch;
}

DigestVerdict CheckFileDigest(const std::string& path, const std::string& expected) {
  // Checked before hashing, so the file is read only when a digest is expected.
  if (!IsDigestText(expected)) return DigestVerdict::kNoDigest;
  return JudgeDigest(expected, GetFileMd5(path));
}
