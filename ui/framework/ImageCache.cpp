/*
 * Keeps images in a list ordered most recently used first, with a map from name to list node. Put
 * adds at the front and evicts from the back until the byte total fits the budget. Find moves a
 * hit to the front with splice, which keeps the map's iterators valid.
 */
#include "ui/framework/ImageCache.h"

#include "ui/framework/Image.h"

namespace SkinUI {

// Counts four bytes per pixel: a 100 by 50 image costs 20000 bytes, and a null image (a remembered
// miss) costs 0.
std::size_t CImageCache::BytesOf(const CImage* image) {
  return image ? static_cast<std::size_t>(image->Width()) * static_cast<std::size_t>(image->Height()) * 4 : 0;
}

const std::shared_ptr<CImage>* CImageCache::Find(std::wstring_view name) {
  const auto it = index_.find(std::wstring(name));
  if (it == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return &it->second->image;
}

void CImageCache::Put(std::wstring_view name, std::shared_ptr<CImage> image) {
  Erase(name);
  const std::size_t bytes = BytesOf(image.get());
  entries_.push_front({std::wstring(name), std::move(image), bytes});
  index_[entries_.front().name] = entries_.begin();
  bytes_ += bytes;
  while (bytes_ > budget_ && entries_.size() > 1) {
    auto last = std::prev(entries_.end());
    // Misses cost nothing; they stay remembered.
    while (last != entries_.begin() && last->bytes == 0) --last;
    if (last == entries_.begin()) break;
    Remove(last);
  }
}

void CImageCache::Erase(std::wstring_view name) {
  const auto it = index_.find(std::wstring(name));
  if (it != index_.end()) Remove(it->second);
}

void CImageCache::Remove(List::iterator it) {
  bytes_ -= it->bytes;
  index_.erase(it->name);
  entries_.erase(it);
}

void CImageCache::Clear() {
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

}  // namespace SkinUI
