// Where layouts and images come from: the skin archive in memory (what the
// installer uses) or a folder on disk. One process-wide source serves every
// window; tests may make their own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ui/framework/Image.h"
#include "ui/framework/SkinArchive.h"

namespace SkinUI {

enum class LayoutEncoding { Utf8, Utf16, Ansi };

struct LoadedText {
  bool ok = false;
  std::wstring text;
  std::wstring error;  // one of the loading messages when not ok
};

class CSkinResources {
 public:
  static constexpr std::uint64_t kMaxLayoutSize = 4194304;
  // The name recorded for an archive opened from bytes.
  static constexpr std::wstring_view kMemoryArchiveName = L"membuffer";

  static CSkinResources& Process();

  // A folder on disk (with or without a trailing "/") for layouts and images.
  void SetResourcePath(std::wstring folder);
  const std::wstring& GetResourcePath() const { return folder_; }

  // Opens the skin from bytes, once: a second call while "membuffer" is set is
  // ignored. Returns whether an archive is open. Its entries come out in the
  // background; a look-up waits only for its own.
  bool SetResourceArchive(std::span<const std::uint8_t> bytes);
  // Starts opening the skin from the same bytes already, so that
  // decompressing it overlaps the program's other start-up work; the next
  // SetResourceArchive takes this archive. The bytes must outlive it.
  void PrepareArchive(std::span<const std::uint8_t> bytes);
  // The screen needs only single-density pictures: the skin's double-density
  // entries are passed over instead of kept (those already out stay).
  void DropDoubleDensity();
  const std::wstring& GetResourceZip() const { return zipName_; }
  const CSkinArchive* GetArchive() const { return archive_.get(); }
  // How many times an archive was actually opened (the once-only rule).
  int ArchiveOpenCount() const { return openCount_; }

  LoadedText LoadLayoutText(std::wstring_view name, LayoutEncoding encoding) const;
  // From the archive, else from disk; null when missing or undecodable. At
  // a scale of 2 the image's double-density entry is taken where there is one.
  std::shared_ptr<CImage> LoadImage(std::wstring_view name, std::uint32_t mask, int scale = 1) const;

 private:
  bool ReadFile(const std::wstring& path, std::uint64_t limit, std::vector<std::uint8_t>& out,
                std::wstring& error) const;
  std::wstring OnDisk(std::wstring_view name) const;

  std::wstring folder_;
  std::wstring zipName_;
  std::unique_ptr<CSkinArchive> archive_;
  std::unique_ptr<CSkinArchive> prepared_;
  int openCount_ = 0;
  bool dropDoubleDensity_ = false;
};

// The name of an image's double-density entry: "~" before every folder name
// and "@2x" before the extension ("res\mainWnd\bg1.png" ->
// "~res\~mainWnd\bg1@2x.png"). 7z orders a solid block by name: the 2x tree
// follows the 1x one, and in each a folder's files come before its
// sub-folders, so a first page's images are decompressed before the
// animation's frames.
std::wstring DoubleDensityName(std::wstring_view name);
// True for a name of that form ("@2x" before the extension).
bool IsDoubleDensityName(std::wstring_view name);

// Decodes layout bytes: UTF-8 (BOM optional), UTF-16 (BOM required) or the
// ANSI code page. False for UTF-16 without a byte-order mark.
bool DecodeLayoutBytes(std::span<const std::uint8_t> bytes, LayoutEncoding encoding, std::wstring& text);

}  // namespace SkinUI
