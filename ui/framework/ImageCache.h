// A window's decoded images by name, kept up to a budget of bytes: the least
// recently used image goes first, so pages left behind give their pictures
// back while the ones on screen (and an animation's frames) stay decoded.
// Names whose image is missing are remembered as missing.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace SkinUI {

class CImage;

class CImageCache {
 public:
  static constexpr std::size_t kDefaultBudget = 6u << 20;

  explicit CImageCache(std::size_t budget = kDefaultBudget) : budget_(budget) {}

  // A new budget; entries beyond it go at the next Put.
  void SetBudget(std::size_t budget) { budget_ = budget; }

  // The entry for the name (possibly a remembered miss), or nothing when the
  // name is not cached; a hit becomes the most recently used.
  const std::shared_ptr<CImage>* Find(std::wstring_view name);
  // Adds or replaces an entry, then drops the least recently used images
  // beyond the budget (never the one just added).
  void Put(std::wstring_view name, std::shared_ptr<CImage> image);
  void Erase(std::wstring_view name);
  void Clear();

  std::size_t Size() const { return entries_.size(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  struct Entry {
    std::wstring name;
    std::shared_ptr<CImage> image;
    std::size_t bytes;
  };
  using List = std::list<Entry>;

  static std::size_t BytesOf(const CImage* image);
  void Remove(List::iterator it);

  std::size_t budget_;
  std::size_t bytes_ = 0;
  List entries_;  // most recently used first
  std::unordered_map<std::wstring, List::iterator> index_;
};

}  // namespace SkinUI
