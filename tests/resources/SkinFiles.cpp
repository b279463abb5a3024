/*
 * Unpacks the 7-Zip archive stored as a program resource into memory with libarchive, once per
 * process, and gives tests one shared read-only result. Folder entries are only listed by name,
 * file entries keep their bytes by name and their archive order, and the first read failure is
 * kept as error text.
 */
#include "tests/resources/SkinFiles.h"

#include <archive.h>
#include <archive_entry.h>

#include "platform/Resources.h"

namespace TestSupport {
namespace {

SkinFiles Unpack(std::span<const std::uint8_t> bytes) {
  SkinFiles out;
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    out.error = archive_error_string(a);
    archive_read_free(a);
    return out;
  }
  archive_entry* entry = nullptr;
  int status;
  while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry);
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      out.folders.push_back(name);
      continue;
    }
    // A string of the entry's declared size takes its bytes in one read; a short read records the
    // entry name with the library's message and stops, keeping the files read so far.
    std::string data(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
    if (archive_read_data(a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) {
      out.error = name + ": " + archive_error_string(a);
      break;
    }
    out.files[name] = std::move(data);
    out.order.push_back(name);
  }
  // The loop ends on any status other than ARCHIVE_OK; only ARCHIVE_EOF means every header was
  // read, and an earlier data error is not overwritten.
  if (status != ARCHIVE_EOF && out.error.empty()) out.error = archive_error_string(a);
  archive_read_free(a);
  return out;
}

}  // namespace

const SkinFiles& EmbeddedSkin() {
  // A function-local static, so the archive is unpacked on the first call, with thread-safe
  // initialisation from the language, and the same object is returned on every later call.
  static const SkinFiles skin = Unpack(Platform::FindResource(L"ZIPRES", 147));
  return skin;
}

}  // namespace TestSupport
