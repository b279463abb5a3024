/*
 * Finds skin files either in an archive held in memory or in a folder on disk, and turns their
 * bytes into layout text or images. A single process-wide object from Process holds the folder,
 * the current archive and one prepared ahead of time; SetResourceArchive adopts the prepared
 * archive if there is one, otherwise opens the given bytes, and waits until its database is known.
 * Once zipName_ is set, layout text comes only from the archive, while images try the archive
 * first and then the disk. Double-density names carry "@2x" before the extension, and
 * DropDoubleDensity has both archives discard such entries.
 */
#include "ui/framework/SkinResources.h"

#include <fstream>

#include "platform/Text.h"

namespace SkinUI {
namespace {

// Same 32 MiB cap as an archive entry.
constexpr std::uint64_t kMaxImageFileSize = 32ull << 20;

}  // namespace

bool DecodeLayoutBytes(std::span<const std::uint8_t> bytes, LayoutEncoding encoding, std::wstring& text) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  switch (encoding) {
    case LayoutEncoding::Utf8:
      // A UTF-8 byte order mark is stripped before conversion.
      text = Platform::Utf8ToWide(raw.starts_with("\xEF\xBB\xBF") ? raw.substr(3) : raw);
      return true;
    case LayoutEncoding::Ansi:
      text = Platform::AnsiToWide(raw);
      return true;
    case LayoutEncoding::Utf16: {
      // UTF-16 needs a byte order mark to pick the byte order; without one decoding fails.
      if (bytes.size() < 2) return false;
      bool bigEndian;
      if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bigEndian = false;
      } else if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bigEndian = true;
      } else {
        return false;
      }
      text.clear();
      // The bound i + 1 < size ignores a trailing odd byte.
      for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t unit = bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
          const char32_t low = bigEndian ? (bytes[i + 2] << 8 | bytes[i + 3]) : (bytes[i + 3] << 8 | bytes[i + 2]);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
          }
        }
        // A surrogate left unpaired becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
        text += static_cast<wchar_t>(unit);
      }
      return true;
    }
  }
  return false;
}

CSkinResources& CSkinResources::Process() {
  // A function-local static, built on the first call; C++ makes that first construction
  // thread-safe.
  static CSkinResources resources;
  return resources;
}

void CSkinResources::SetResourcePath(std::wstring folder) {
  // A trailing separator is added so OnDisk can simply concatenate folder and name.
  if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
  folder_ = std::move(folder);
}

bool CSkinResources::SetResourceArchive(std::span<const std::uint8_t> bytes) {
  // Later calls keep the first memory archive and ignore the new bytes.
  if (zipName_ == kMemoryArchiveName) return archive_ != nullptr;
  zipName_ = kMemoryArchiveName;
  // A prepared archive was opened with outliveArchive set, so its bytes are not copied and must
  // stay alive.
  archive_ = prepared_ ? std::move(prepared_) : CSkinArchive::OpenInBackground(bytes, false);
  // The predicate is set before waiting, so the reading thread can skip double-density entries it
  // has not reached yet.
  if (dropDoubleDensity_) archive_->DropEntries(IsDoubleDensityName);
  // An unreadable archive is reset while zipName_ stays set, so layouts then fail with "Error
  // opening zip file" instead of reading from disk.
  if (!archive_->WaitForDatabase()) archive_.reset();
  ++openCount_;
  return archive_ != nullptr;
}

void CSkinResources::PrepareArchive(std::span<const std::uint8_t> bytes) {
  if (zipName_ == kMemoryArchiveName || prepared_) return;
  prepared_ = CSkinArchive::OpenInBackground(bytes, true);
  if (dropDoubleDensity_) prepared_->DropEntries(IsDoubleDensityName);
}

void CSkinResources::DropDoubleDensity() {
  dropDoubleDensity_ = true;
  for (CSkinArchive* archive : {archive_.get(), prepared_.get()})
    if (archive) archive->DropEntries(IsDoubleDensityName);
}

std::wstring CSkinResources::OnDisk(std::wstring_view name) const {
  std::wstring path(name);
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  // A leading "/" marks the name absolute, so the folder is not prepended.
  if (!path.empty() && path.front() == L'/') return path;
  return folder_ + path;
}

bool CSkinResources::ReadFile(const std::wstring& path, std::uint64_t limit, std::vector<std::uint8_t>& out,
                              std::wstring& error) const {
  std::ifstream in(Platform::WideToAnsi(path), std::ios::binary);
  if (!in) {
    error = L"Error opening file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg returns -1, which this test also rejects.
  if (size <= 0) {
    error = L"File is empty";
    return false;
  }
  if (static_cast<std::uint64_t>(size) > limit) {
    error = L"File too large";
    return false;
  }
  in.seekg(0);
  out.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(out.data()), size)) {
    error = L"Could not read file";
    return false;
  }
  return true;
}

LoadedText CSkinResources::LoadLayoutText(std::wstring_view name, LayoutEncoding encoding) const {
  LoadedText result;
  std::vector<std::uint8_t> bytes;
  // With an archive name set there is no fallback to the disk.
  if (!zipName_.empty()) {
    if (!archive_) {
      result.error = L"Error opening zip file";
      return result;
    }
    const auto found = archive_->Find(name);
    if (!found) {
      result.error = L"Could not find ziped file";
      return result;
    }
    // Sizes are checked before the buffer is allocated.
    if (found->size == 0) {
      result.error = L"File is empty";
      return result;
    }
    if (found->size > kMaxLayoutSize) {
      result.error = L"File too large";
      return result;
    }
    bytes.resize(static_cast<std::size_t>(found->size));
    if (!archive_->Unpack(found->index, bytes)) {
      result.error = L"Could not unzip file";
      return result;
    }
  } else if (!ReadFile(OnDisk(name), kMaxLayoutSize, bytes, result.error)) {
    return result;
  }
  // UTF-8 and ANSI always succeed, so only UTF-16 without a byte order mark reaches this error.
  if (!DecodeLayoutBytes(bytes, encoding, result.text)) {
    result.error = L"File is not UTF-16";
    return result;
  }
  result.ok = true;
  return result;
}

std::wstring DoubleDensityName(std::wstring_view name) {
  const std::size_t folder = name.find_last_of(L"\\/");
  const std::size_t file = folder == std::wstring_view::npos ? 0 : folder + 1;
  const std::size_t dot = name.rfind(L'.');
  // A dot before the last separator belongs to a folder, leaving the file without an extension.
  const std::size_t extension = dot == std::wstring_view::npos || dot < file ? name.size() : dot;
  std::wstring out;
  bool componentStart = true;
  for (std::size_t i = 0; i < file; ++i) {
    if (componentStart) out += L'~';
    out += name[i];
    componentStart = name[i] == L'\\' || name[i] == L'/';
  }
  out += name.substr(file, extension - file);
  out += L"@2x";
  out += name.substr(extension);
  return out;
}

bool IsDoubleDensityName(std::wstring_view name) {
  const std::size_t file = name.find_last_of(L"\\/");
  const std::wstring_view base = file == std::wstring_view::npos ? name : name.substr(file + 1);
  const std::size_t dot = base.rfind(L'.');
  return base.substr(0, dot == std::wstring_view::npos ? base.size() : dot).ends_with(L"@2x");
}

std::shared_ptr<CImage> CSkinResources::LoadImage(std::wstring_view name, std::uint32_t mask, int scale) const {
  if (name.empty()) return nullptr;
  struct Candidate {
    std::wstring name;
    int scale;
  };
  std::vector<Candidate> candidates;
  // At scale 2 or more the double-density file is tried first and decoded with scale 2.
  if (scale >= 2) candidates.push_back({DoubleDensityName(name), 2});
  candidates.push_back({std::wstring(name), 1});
  if (archive_) {
    for (const Candidate& c : candidates) {
      // Find may wait for a background archive to extract the entry.
      if (const auto found = archive_->Find(c.name)) {
        if (const auto* bytes = archive_->Bytes(found->index)) return CImage::Decode(*bytes, mask, c.scale);
      }
    }
  }
  // The disk is tried in the same order when the archive has neither candidate.
  for (const Candidate& c : candidates) {
    std::vector<std::uint8_t> bytes;
    std::wstring error;
    if (ReadFile(OnDisk(c.name), kMaxImageFileSize, bytes, error)) return CImage::Decode(bytes, mask, c.scale);
  }
  return nullptr;
}

}  // namespace SkinUI
