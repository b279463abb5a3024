// velmora-download-one: one download, or one file digest, in a process of its
// own, so that the download benchmark can time it beside curl and md5sum.
//   velmora-download-one --type=N ADDRESS TARGET   exit 0 when the downloader reports 1003
//   velmora-download-one --md5 FILE                prints GetFileMd5 of the file
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "download/Digest.h"
#include "download/DownloaderFactory.h"
#include "platform/Text.h"

namespace {

// Runs a downloader of the type to its end, restarting it on 1005 as the
// installer does; true on 1003.
bool Download(int type, const std::string& address, const std::string& target) {
  std::mutex mutex;
  std::condition_variable done;
  int end = 0;
  std::unique_ptr<CDownloader> downloader;
  downloader = CreateDownloader(
      type,
      [&](int code, double, const wchar_t*) {
        if (code == 1005) {
          downloader->Start();
          return;
        }
        if (code != 1003 && code != 1004) return;
        std::lock_guard lock(mutex);
        end = code;
        done.notify_all();
      },
      Platform::Utf8ToWide(address), Platform::AnsiToWide(target));
  downloader->Start();
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return end != 0; });
  lock.unlock();
  downloader.reset();
  return end == 1003;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--md5") == 0) {
    const std::string digest = GetFileMd5(argv[2]);
    std::printf("%s\n", digest.c_str());
    return digest.empty() ? 1 : 0;
  }
  if (argc == 4 && std::strncmp(argv[1], "--type=", 7) == 0)
    return Download(std::atoi(argv[1] + 7), argv[2], argv[3]) ? 0 : 1;
  std::fprintf(stderr, "usage: %s --type=N ADDRESS TARGET | --md5 FILE\n", argv[0]);
  return 2;
}
