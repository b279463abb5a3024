// The error box and the folder chooser against fake zenity and kdialog
// programs: real child processes, found on a PATH that holds only them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ErrorBox.h"
#include "platform/FolderChooser.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::ScopedEnv;
using TestSupport::WaitUntil;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so callers
// polling a file that is not written yet see "" rather than an error.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Arguments as a fake program recorded them, NUL-separated.
std::vector<std::string> RecordedArguments(const std::filesystem::path& p) {
  // Every argument is followed by one NUL, as the fake's printf writes them. For example, "a
  // b\0-x\0" becomes {"a b", "-x"}. Bytes after the last NUL are never pushed.
  std::vector<std::string> args;
  const std::string bytes = ReadFile(p);
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') continue;
    args.push_back(bytes.substr(start, i - start));
    start = i + 1;
  }
  return args;
}

// Ended: gone, or a zombie waiting for whoever adopted it to reap it.
bool ProcessGone(pid_t pid) {
  // Signal 0 only probes whether the pid exists. Otherwise the state letter in /proc/<pid>/stat
  // follows the ") " that closes the command name; rfind takes the last ')' because the name
  // itself may hold one. For "812 (sleep) Z ..." it sees 'Z'. An unreadable stat gives "", so npos
  // counts as gone.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// A folder on PATH (and nothing else on it) where tests put fake programs.
class FakeTools {
 public:
  // path_ reads dir_ through bin(), which works only because dir_ is declared before path_. PATH
  // then names only the fake folder, and it is restored before the folder is removed.
  FakeTools() : path_("PATH", bin().string()) { std::filesystem::create_directories(bin()); }

  std::filesystem::path bin() const { return dir_ / "bin"; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  // A program `name` that records its arguments into <dir>/<name>.args, then runs `body`.
  void Add(const std::string& name, const std::string& body) const {
    // The shebang and the bodies use absolute paths because PATH holds nothing but the fakes. The
    // first script line writes the .args file, so that file appears as soon as the program starts.
    const std::filesystem::path program = bin() / name;
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (dir_ / (name + ".args")).string() << "'\n"
                           << body << "\n";
    // owner_all replaces the mode with rwx for the owner alone, which is enough to execute it.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::vector<std::string> Arguments(const std::string& name) const { return RecordedArguments(dir_ / (name + ".args")); }
  // The .args file is written before the body runs, so its presence proves only that the program
  // started, not that it finished.
  bool Ran(const std::string& name) const { return std::filesystem::exists(dir_ / (name + ".args")); }

 private:
  TestSupport::TempDir dir_;
  ScopedEnv path_;
};

// Standard error redirected into a file while the object lives.
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file) : file_(file) {
    // dup keeps the real standard error so that Restore can put it back. Once dup2 has made
    // descriptor 2 refer to the file, the extra descriptor is closed.
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    // Restoring before reading means nothing more is written to the file, and later output reaches
    // the real standard error.
    Restore();
    return ReadFile(file_);
  }

 private:
  void Restore() {
    // saved_ is -1 after the first restore, so Text followed by the destructor restores only once.
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::filesystem::path file_;
  int saved_;
};

// ---- Error box ----

TEST(ErrorBoxTest, ShowsTheTextLiterallyAndWaitsForTheDialog) {
  // The text holds markup characters, quotes, backslashes, a newline and a "--" that looks like an
  // option. The expected arguments require the five markup characters as entities, backslashes
  // doubled, and all of it inside the single --text= argument. The timeout comes from the
  // environment.
  FakeTools tools;
  // The marker is written last, after a pause: it exists only if the box waited.
  tools.Add("zenity", "/bin/sleep 0.3; : > '" + (tools / "closed").string() + "'");
  ScopedEnv display("DISPLAY", ":99");
  ScopedEnv timeout("VELMORA_ERROR_BOX_TIMEOUT", "7");
  const std::wstring text = L"加载<b>失败</b> & \"x\" 'y' C:\\new\\t\n-- --help";
  StderrCapture err(tools / "stderr");
  Platform::ShowErrorBox(text, L"SkinUI");
  EXPECT_EQ(err.Text(), Platform::WideToUtf8(L"SkinUI: " + text + L"\n"));
  EXPECT_TRUE(std::filesystem::exists(tools / "closed")) << "returned before zenity ended";
  const std::vector<std::string> expected{
      "--error", "--title=SkinUI",
      Platform::WideToUtf8(L"--text=加载&lt;b&gt;失败&lt;/b&gt; &amp; &quot;x&quot; &apos;y&apos; C:\\\\new\\\\t\n-- --help"),
      "--timeout=7"};
  EXPECT_EQ(tools.Arguments("zenity"), expected);
}

// With zenity missing the PATH has no zenity at all. With the display missing, WAYLAND_DISPLAY is
// also cleared, so neither display variable is set. In both cases only the "caption: text" line
// may appear. The fake would sleep 600 s, so reaching it would also break the 10 s bound.
TEST(ErrorBoxTest, WithoutDisplayOrZenityOnlyStandardErrorIsWritten) {
  struct Case {
    const char* what;
    bool zenityInstalled;
    bool display;
  } cases[] = {{"no display", true, false}, {"no zenity", false, true}};
  for (const Case& c : cases) {
    FakeTools tools;
    if (c.zenityInstalled) tools.Add("zenity", "/bin/sleep 600");
    ScopedEnv display("DISPLAY", c.display ? std::optional<std::string>(":99") : std::nullopt);
    // Without this, a WAYLAND_DISPLAY from the test's environment could still count as a display.
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    StderrCapture err(tools / "stderr");
    const auto started = std::chrono::steady_clock::now();
    Platform::ShowErrorBox(L"磁盘空间不足", L"温馨提示");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.what;
    EXPECT_EQ(err.Text(), "温馨提示: 磁盘空间不足\n") << c.what;
    EXPECT_FALSE(tools.Ran("zenity")) << c.what;
  }
}

// The fake ignores --timeout, starts a background sleep, records that sleep's pid and waits for
// it. The call must return no sooner than the 1 s timeout and well before 600 s. The recorded
// sleeper, which the dialog and not the box started, must then end too.
TEST(ErrorBoxTest, ADialogThatOutstaysItsTimeoutIsEndedWithWhatItStarted) {
  FakeTools tools;
  // Ignores --timeout, and starts a program of its own.
  tools.Add("zenity", "/bin/sleep 600 & echo $! > '" + (tools / "sleeper").string() + "'; wait");
  ScopedEnv display("DISPLAY", ":99");
  ScopedEnv timeout("VELMORA_ERROR_BOX_TIMEOUT", "1");
  StderrCapture err(tools / "stderr");
  const auto started = std::chrono::steady_clock::now();
  Platform::ShowErrorBox(L"text", L"caption");
  const auto took = std::chrono::steady_clock::now() - started;
  err.Text();
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 30s);
  const pid_t sleeper = std::stoi(ReadFile(tools / "sleeper"));
  // WaitUntil allows for the sleeper ending shortly after the return. A zombie counts because the
  // orphan is reaped by whatever adopted it.
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(sleeper); })) << "the dialog's own child survived";
}

// ---- Folder chooser ----

bool Readable(int fd) {
  // A zero timeout makes this a check that never blocks.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// The fake loops until the "go" file exists, so Start and Poll must both return while zenity is
// still running. The reply holds a space and non-ASCII characters, and only its newline is
// dropped. The initial folder is passed as --filename with a trailing slash added.
TEST(FolderChooserTest, ZenityChoosesWhileTheCallerKeepsRunning) {
  FakeTools tools;
  // Answers only once the test lets it, so Start must not have waited for it.
  const std::string go = (tools / "go").string();
  tools.Add("zenity", "while [ ! -e '" + go + "' ]; do /bin/sleep 0.02; done; printf '/srv/安装 目录\\n'");
  Platform::FolderChooser chooser;
  ASSERT_TRUE(chooser.Start(L"选择一个文件夹", L"/opt/Velmora"));
  EXPECT_FALSE(chooser.Poll());
  EXPECT_FALSE(chooser.Start(L"again", L"")) << "a second chooser while one is open";
  ASSERT_TRUE(WaitUntil([&] { return tools.Ran("zenity"); }));
  EXPECT_FALSE(chooser.Poll());
  // The descriptor stays unreadable until a result is ready, so a caller may wait on it in its own
  // poll loop.
  EXPECT_FALSE(Readable(chooser.Descriptor()));
  std::ofstream(go).close();
  ASSERT_TRUE(WaitUntil([&] { return chooser.Poll(); }));
  EXPECT_TRUE(Readable(chooser.Descriptor()));
  EXPECT_EQ(chooser.Result(), std::optional<std::wstring>(L"/srv/安装 目录"));
  const std::vector<std::string> expected{"--file-selection", "--directory", "--title=选择一个文件夹",
                                          "--filename=/opt/Velmora/"};
  EXPECT_EQ(tools.Arguments("zenity"), expected);
}

// Each case must end with Poll true and no folder. That includes output followed by a failing
// exit, and output that never ends, where Poll still has to finish.
TEST(FolderChooserTest, CancelsAndFailuresChooseNothing) {
  struct Case {
    const char* what;
    const char* zenity;  // the fake's body
  } cases[] = {
      {"cancel button", "exit 1"},
      {"empty output", "exit 0"},
      {"only a newline", "printf '\\n'"},
      {"output, then failure", "printf '/srv/x\\n'; exit 5"},
      {"killed", "kill -9 $$"},
      {"endless output", "exec /usr/bin/yes /srv/x"},
  };
  for (const Case& c : cases) {
    FakeTools tools;
    tools.Add("zenity", c.zenity);
    Platform::FolderChooser chooser;
    ASSERT_TRUE(chooser.Start(L"t", L""));
    ASSERT_TRUE(WaitUntil([&] { return chooser.Poll(); })) << c.what;
    EXPECT_EQ(chooser.Result(), std::nullopt) << c.what;
  }
}

// With no zenity on PATH, kdialog is used. Its start folder is a plain positional argument without
// the added slash, and its title is a separate argument.
TEST(FolderChooserTest, KdialogIsTheFallbackAndNoToolIsACancel) {
  {
    FakeTools tools;
    tools.Add("kdialog", "printf '/home/u/apps\\n'");
    Platform::FolderChooser chooser;
    ASSERT_TRUE(chooser.Start(L"选择一个文件夹", L"/home/u"));
    ASSERT_TRUE(WaitUntil([&] { return chooser.Poll(); }));
    EXPECT_EQ(chooser.Result(), std::optional<std::wstring>(L"/home/u/apps"));
    const std::vector<std::string> expected{"--getexistingdirectory", "/home/u", "--title", "选择一个文件夹"};
    EXPECT_EQ(tools.Arguments("kdialog"), expected);
  }
  {
    // With neither tool present, Start still succeeds. Poll is true at once, the descriptor is
    // readable, and the result is empty, as after a cancel.
    FakeTools none;
    Platform::FolderChooser chooser;
    ASSERT_TRUE(chooser.Start(L"t", L"/home/u"));
    EXPECT_TRUE(chooser.Poll()) << "nothing to wait for";
    EXPECT_TRUE(Readable(chooser.Descriptor()));
    EXPECT_EQ(chooser.Result(), std::nullopt);
  }
}

TEST(FolderChooserTest, DestroyingAnOpenChooserEndsItsProgram) {
  FakeTools tools;
  // exec keeps the pid echoed by the shell, so the recorded pid is the sleep itself.
  tools.Add("zenity", "echo $$ > '" + (tools / "pid").string() + "'; exec /bin/sleep 600");
  pid_t pid = 0;
  {
    Platform::FolderChooser chooser;
    ASSERT_TRUE(chooser.Start(L"t", L""));
    // The wait is for the newline, so a partly written pid is never parsed.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(tools / "pid").ends_with("\n"); }));
    pid = std::stoi(ReadFile(tools / "pid"));
  }
  // This is checked right after the destructor without waiting, so destruction must return only
  // once the program has ended.
  EXPECT_TRUE(ProcessGone(pid));
}

TEST(FolderChooserTest, OutputToFolder) {
  using Platform::FolderChooser;
  EXPECT_EQ(FolderChooser::FolderFromOutput("/a b\n", 0, false), std::optional<std::wstring>(L"/a b"));
  EXPECT_EQ(FolderChooser::FolderFromOutput("/a", 0, false), std::optional<std::wstring>(L"/a"));
  // The second argument must be 0 for a folder, as the 1 and -1 cases show. The third marks output
  // that was cut short.
  EXPECT_EQ(FolderChooser::FolderFromOutput("/a\n\n", 0, false), std::optional<std::wstring>(L"/a\n"))
      << "only the one newline the tool adds is removed";
  EXPECT_EQ(FolderChooser::FolderFromOutput("/a\n", 0, true), std::nullopt) << "cut output names no folder";
  EXPECT_EQ(FolderChooser::FolderFromOutput("", 0, false), std::nullopt);
  EXPECT_EQ(FolderChooser::FolderFromOutput("/a\n", 1, false), std::nullopt);
  EXPECT_EQ(FolderChooser::FolderFromOutput("/a\n", -1, false), std::nullopt);
}

}  // namespace
