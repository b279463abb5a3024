// A temporary folder removed with the object, and environment variables set
// for the object's lifetime.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = ::getenv(name.c_str())) old_ = old;
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A temporary home for the installer's per-user folders: its configuration
// (the registry), data, temporary and runtime folders are made in it, and the
// environment points at them for the object's lifetime.
class TempHome {
 public:
  TempHome() {
    for (const char* dir : {"config", "appdata", "tmp", "run"}) std::filesystem::create_directories(dir_ / dir);
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
  }

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
  ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
  ScopedEnv appData_{"APPDATA", (dir_ / "appdata").string()};
  ScopedEnv tmp_{"TMPDIR", (dir_ / "tmp").string()};
  ScopedEnv run_{"XDG_RUNTIME_DIR", (dir_ / "run").string()};
};

}  // namespace TestSupport
