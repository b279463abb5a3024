/*
 * Decompresses a 7z archive into memory with libarchive, entry by entry, either on the caller's
 * thread (Open) or on a thread owned by the archive (OpenInBackground). Decompress publishes each
 * entry under mutex_ and signals changed_; WaitForDatabase, Find and Entries wait on that signal
 * for the state they need, and Finish sets done_ at the end so no waiter blocks forever. The drop_
 * predicate filters entries both as they are published and as they are looked up. Entries sit in a
 * deque, so pointers from ByIndex and Bytes stay valid while later entries are appended.
 */
#include "ui/framework/SkinArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "app/Log.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "ui/framework/AttributeValue.h"

namespace SkinUI {
namespace {

// A deleter for unique_ptr, so every early return frees the reader.
struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// Reads the current entry's data, at most `limit` bytes; false on a decoder error.
bool ReadEntryData(archive* a, std::uint64_t limit, std::vector<std::uint8_t>& out, bool& tooLarge) {
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    // Checked before appending, so the output never exceeds the limit; an oversized entry stops
    // being read and its remaining data is left to the next header read.
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      tooLarge = true;
      return true;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
}

}  // namespace

std::unique_ptr<CSkinArchive> CSkinArchive::Open(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<CSkinArchive> result(new CSkinArchive);
  // Runs on the calling thread, so done_ is set on return; a null result means not even the first
  // header could be read.
  result->Decompress(bytes);
  if (!result->databaseRead_) return nullptr;
  return result;
}

std::unique_ptr<CSkinArchive> CSkinArchive::OpenInBackground(std::span<const std::uint8_t> bytes,
                                                              bool outliveArchive) {
  std::unique_ptr<CSkinArchive> result(new CSkinArchive);
  // The bytes are copied into copy_ and the span is pointed at that copy, so the thread never
  // reads memory the caller may free.
  if (!outliveArchive) {
    result->copy_.assign(bytes.begin(), bytes.end());
    bytes = result->copy_;
  }
  CSkinArchive* archive = result.get();
  // The thread holds a raw pointer; the destructor sets stop_ and joins, so the thread never
  // outlives the archive.
  archive->thread_ = std::thread([archive, bytes, outliveArchive] {
    archive->Decompress(bytes);
    // The compressed bytes are not needed again: a copy goes, and the pages
    // of a program's resource go back to the system.
    std::vector<std::uint8_t>().swap(archive->copy_);
    if (outliveArchive) Platform::ReleaseResourcePages(bytes);
  });
  return result;
}

CSkinArchive::~CSkinArchive() {
  // stop_ is checked only between entries, so an entry being extracted finishes before the join
  // returns.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void CSkinArchive::Publish(Entry entry) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A dropped entry is never stored at all.
    if (drop_ && drop_(entry.name)) return;
    entries_.push_back(std::move(entry));
  }
  changed_.notify_all();
}

void CSkinArchive::DropEntries(std::function<bool(std::wstring_view)> drop) {
  const std::lock_guard<std::mutex> lock(mutex_);
  drop_ = std::move(drop);
  // Entries already out keep their record but lose their bytes; Find passes over them through the
  // same predicate.
  for (Entry& e : entries_)
    if (drop_(e.name)) std::vector<std::uint8_t>().swap(e.bytes);
}

void CSkinArchive::Finish(bool databaseRead) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Once the database was read it stays read; databaseKnown_ is set too, so WaitForDatabase
    // returns even when nothing could be read.
    databaseRead_ = databaseRead_ || databaseRead;
    databaseKnown_ = done_ = true;
  }
  changed_.notify_all();
}

void CSkinArchive::Decompress(std::span<const std::uint8_t> bytes) {
  // Empty input finishes as unreadable, waking every waiter.
  if (bytes.empty()) return Finish(false);
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) return Finish(false);
  archive_read_support_format_7zip(a.get());
  archive_read_support_filter_all(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return Finish(false);

  std::uint64_t total = 0;
  for (int index = 0; !stop_; ++index) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Results below ARCHIVE_WARN are failures; a warning lets the entry be used.
    if (rc < ARCHIVE_WARN) {
      // The database itself is unreadable only when not even the first header came.
      if (index == 0) return Finish(false);
      LogRecord(L"skin archive: stopped at entry %d: %s\r\n", index,
                Platform::Utf8ToWide(archive_error_string(a.get()) ? archive_error_string(a.get()) : ""));
      break;
    }
    // The first header proves the database readable, so WaitForDatabase returns before any data is
    // extracted.
    if (index == 0) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        databaseKnown_ = databaseRead_ = true;
      }
      changed_.notify_all();
    }
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    // The UTF-8 form of the path is preferred, the raw one is the fallback.
    Entry record{Platform::Utf8ToWide(utf8 ? utf8 : (raw ? raw : "")), 0, index, {}, 0};
    // nameLength counts a terminator, so Find can compare lengths before the case-insensitive
    // comparison.
    record.nameLength = record.name.size() + 1;
    const std::uint64_t declared =
        archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry))) : 0;
    // The declared size is checked before reading: an entry over 32 MiB is skipped, while one
    // pushing the total past 128 MiB stops everything, so 120 MiB read plus 10 MiB declared ends
    // decompression.
    if (declared > kMaxEntrySize || total + declared > kMaxTotalSize) {
      LogRecord(L"skin archive: entry %s too large (%llu bytes), skipped\r\n", record.name,
                static_cast<unsigned long long>(declared));
      if (total + declared > kMaxTotalSize) break;
      continue;
    }
    record.bytes.reserve(static_cast<std::size_t>(declared));
    bool tooLarge = false;
    // The limit is the smaller of the entry cap and what is left of the total, which also bounds
    // entries whose size is not declared.
    if (!ReadEntryData(a.get(), std::min(kMaxEntrySize, kMaxTotalSize - total), record.bytes, tooLarge)) {
      LogRecord(L"skin archive: could not extract %s: %s\r\n", record.name,
                Platform::Utf8ToWide(archive_error_string(a.get()) ? archive_error_string(a.get()) : ""));
      break;
    }
    if (tooLarge) {
      LogRecord(L"skin archive: entry %s larger than declared, skipped\r\n", record.name);
      continue;
    }
    // Gives back what the reservation held beyond the actual size.
    record.bytes.shrink_to_fit();
    record.size = record.bytes.size();
    total += record.size;
    Publish(std::move(record));
  }
  // Also reached after a stop or an error past the first header; the entries published so far
  // stay.
  Finish(true);
}

bool CSkinArchive::WaitForDatabase() const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return databaseKnown_; });
  return databaseRead_;
}

const std::deque<CSkinArchive::Entry>& CSkinArchive::Entries() const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  return entries_;
}

std::unique_ptr<CSkinArchive> CSkinArchive::Open(const std::wstring& path) {
  std::ifstream in(Platform::WideToAnsi(path), std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // The whole file is read into memory, so anything above the total cap is refused before reading.
  if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxTotalSize) return nullptr;
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  return Open(bytes);
}

std::optional<CSkinArchive::Found> CSkinArchive::Find(std::wstring_view name) const {
  std::wstring wanted(name);
  for (wchar_t& c : wanted)
    if (c == L'\\') c = L'/';
  std::unique_lock<std::mutex> lock(mutex_);
  // checked persists across waits, so each entry is compared once; the wait only follows a full
  // scan, and a miss is final only once done_ is set.
  for (std::size_t checked = 0;; changed_.wait(lock)) {
    for (; checked < entries_.size(); ++checked) {
      const Entry& e = entries_[checked];
      if (e.nameLength == wanted.size() + 1 && EqualsIgnoringCase(e.name, wanted) && !(drop_ && drop_(e.name)))
        return Found{e.index, e.size};
    }
    if (done_) return std::nullopt;
  }
}

// A linear scan by archive position, since directories and skipped entries leave gaps in the
// indices.
const CSkinArchive::Entry* CSkinArchive::ByIndex(int index) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : entries_)
    if (e.index == index) return &e;
  return nullptr;
}

bool CSkinArchive::Unpack(int index, std::span<std::uint8_t> destination) const {
  const Entry* e = ByIndex(index);
  // An empty entry copies nothing and still succeeds.
  if (e == nullptr || destination.size() < e->bytes.size()) return false;
  if (!e->bytes.empty()) std::memcpy(destination.data(), e->bytes.data(), e->bytes.size());
  return true;
}

const std::vector<std::uint8_t>* CSkinArchive::Bytes(int index) const {
  const Entry* e = ByIndex(index);
  return e ? &e->bytes : nullptr;
}

}  // namespace SkinUI
