// The skin: a 7z archive whose entries are all decompressed once, when it is
// opened, and then served by name out of memory. Opened in the background,
// its entries come out one after the other on a thread of its own while the
// program goes on; a look-up waits only until its entry is out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace SkinUI {

class CSkinArchive {
 public:
  // Limits on what an archive may make us hold: an entry above the first is
  // skipped, and decompression stops once the total is reached.
  static constexpr std::uint64_t kMaxEntrySize = 32ull << 20;
  static constexpr std::uint64_t kMaxTotalSize = 128ull << 20;

  struct Entry {
    std::wstring name;         // as stored, "/" separated
    std::size_t nameLength;    // in characters, including a terminator
    int index;                 // position in the archive
    std::vector<std::uint8_t> bytes;
    std::uint64_t size;
  };

  struct Found {
    int index;
    std::uint64_t size;
  };

  // Null when the archive's database cannot be read. An extraction error
  // part-way keeps the entries before it.
  static std::unique_ptr<CSkinArchive> Open(std::span<const std::uint8_t> bytes);
  static std::unique_ptr<CSkinArchive> Open(const std::wstring& path);
  // Returns at once; a thread of its own decompresses the bytes, which the
  // archive copies unless told they outlive it. WaitForDatabase tells whether
  // the archive could be read.
  static std::unique_ptr<CSkinArchive> OpenInBackground(std::span<const std::uint8_t> bytes, bool outliveArchive);

  // Stops a decompression still under way (the entries out so far stay).
  ~CSkinArchive();
  CSkinArchive(const CSkinArchive&) = delete;
  CSkinArchive& operator=(const CSkinArchive&) = delete;

  bool WaitForDatabase() const;
  // Entries the program will never ask for (the pictures of another screen
  // density): those the predicate names are passed over as if the archive
  // had none; the bytes of any already out are released. On the thread that
  // reads the entries, before it takes any of those.
  void DropEntries(std::function<bool(std::wstring_view name)> drop);
  // "\" counts as "/", letter case is ignored; the first match in archive
  // order wins. Waits until the entry is out, or all are.
  std::optional<Found> Find(std::wstring_view name) const;
  // Copies the whole entry into `destination`, which must hold its size.
  bool Unpack(int index, std::span<std::uint8_t> destination) const;
  // The entry's bytes without copying; null for an unknown index.
  const std::vector<std::uint8_t>* Bytes(int index) const;

  // Every entry, once all are out.
  const std::deque<Entry>& Entries() const;

 private:
  CSkinArchive() = default;
  // Reads the database and every entry, publishing each as it comes out.
  void Decompress(std::span<const std::uint8_t> bytes);
  void Publish(Entry entry);
  void Finish(bool databaseRead);
  const Entry* ByIndex(int index) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Entry> entries_;  // an entry never moves once published
  std::function<bool(std::wstring_view)> drop_;
  bool databaseKnown_ = false;
  bool databaseRead_ = false;
  bool done_ = false;
  std::atomic<bool> stop_{false};
  std::vector<std::uint8_t> copy_;  // the compressed archive, while a thread reads it
  std::thread thread_;
};

}  // namespace SkinUI
