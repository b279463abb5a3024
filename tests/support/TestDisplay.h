// A real X server for one test: Xvfb started with -displayfd (so parallel
// tests never collide), optionally a real window manager (openbox) and a real
// compositing manager (xcompmgr), real input through XTest and screenshots
// read back from the server. The test's own X connection is separate from
// the one the code under test opens.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Text.h"
#include "tests/support/Wait.h"

// The process environment, passed to each spawned helper, so helpers spawned after the constructor
// sets DISPLAY connect to this server.
extern char** environ;

namespace TestSupport {

// An empty shot has width and height 0 and no pixels; otherwise there are width times height
// entries.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
  // Entry y*width+x, so in a 10-pixel-wide shot the pixel (3,2) is entry 23.
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

// Owns one X server process and the test's connection to it, plus optional window manager and
// compositor processes. Construction starts them in that order and destruction stops them in
// reverse; Ok() tells whether start-up worked, and the other methods need a live connection.
class TestDisplay {
 public:
  struct Options {
    bool windowManager = false;
    bool compositor = false;
    int width = 1280;
    int height = 800;
  };

  TestDisplay() : TestDisplay(Options{}) {}
  // Each failing step returns early and leaves display_ null, which Ok() reports.
  explicit TestDisplay(Options options) : options_(options) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // The pipe's write end is passed to the server by number, so it stays open in the child, while
    // Spawn closes the read end there.
    const std::string fd = std::to_string(fds[1]);
    xvfb_ = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, fds[0]);
    // The parent closes its own write end so that the read below sees end of file, leaving an
    // empty number, if the server exits without writing.
    close(fds[1]);
    std::string number;
    char c;
    // Xvfb writes the display number and a newline once it accepts clients.
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    // DISPLAY is set for this process, so the code under test and the helpers spawned next connect
    // to this server.
    setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) return;
    root_ = DefaultRootWindow(display_);
    // Neither helper's result is checked here, and Ok() covers only the window manager.
    if (options.windowManager) StartWindowManager();
    if (options.compositor) StartCompositor();
  }

  // The compositor is stopped while the connection is still open, because StopCompositor waits on
  // a selection read through it; the connection is closed before the server is stopped.
  ~TestDisplay() {
    StopCompositor();
    Stop(wm_);
    if (display_) XCloseDisplay(display_);
    Stop(xvfb_);
  }

  // wm_ > 0 only says the window manager process was spawned, not that it manages windows.
  bool Ok() const { return display_ != nullptr && (!options_.windowManager || wm_ > 0); }
  Display* X() const { return display_; }
  const std::string& Name() const { return name_; }

  // Returns once the window manager manages new windows: it announces itself
  // before its start-up is over, so windows of our own are mapped until one
  // of them is managed.
  bool StartWindowManager() {
    wm_ = Spawn({"openbox", "--sm-disable"});
    if (!WaitUntil([&] { return WindowManagerRuns(); }, std::chrono::seconds(20))) return false;
    // At most 40 probes of 500 ms each, so about 20 more seconds; a probe counts as managed once
    // it appears in the root's _NET_CLIENT_LIST.
    for (int attempt = 0; attempt < 40; ++attempt) {
      const Window probe = XCreateSimpleWindow(display_, root_, 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(display_, probe);
      XSync(display_, False);
      const bool managed = WaitUntil(
          [&] {
            const std::vector<long> clients = Property(root_, "_NET_CLIENT_LIST", XA_WINDOW);
            return std::find(clients.begin(), clients.end(), static_cast<long>(probe)) != clients.end();
          },
          std::chrono::milliseconds(500));
      // Each probe is destroyed whether or not it was managed, so none is left on the screen.
      XDestroyWindow(display_, probe);
      XSync(display_, False);
      if (managed) return true;
    }
    return false;
  }

  // True once the root's _NET_SUPPORTING_WM_CHECK property holds exactly one window.
  bool WindowManagerRuns() {
    return Property(root_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() == 1;
  }

  bool StartCompositor() {
    compositor_ = Spawn({"xcompmgr"});
    return WaitUntil([&] { return CompositorRuns(); }, std::chrono::seconds(20));
  }

  // Returns true at once when no compositor was started or it was already stopped; otherwise it
  // stops the process and waits until the compositing selection has no owner.
  bool StopCompositor() {
    if (compositor_ <= 0) return true;
    Stop(compositor_);
    return WaitUntil([&] { return !CompositorRuns(); }, std::chrono::seconds(20));
  }

  bool CompositorRuns() {
    // The compositing manager of screen 0 owns the _NET_WM_CM_S0 selection, and None means no
    // compositor runs.
    return XGetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False)) != None;
  }

  // ---- Input ----

  void MovePointer(int x, int y) {
    // Moves on screen 0 in absolute root coordinates; XSync flushes the request and waits until
    // the server has handled it.
    XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
    XSync(display_, False);
  }
  void Press(int x, int y) {
    MovePointer(x, y);
    // Button 1 is the primary button, and the pointer is moved first so the press lands at (x, y).
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
  }
  void Release(int x, int y) {
    MovePointer(x, y);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }

  // A key by its symbol, with modifier symbols held around it.
  void Key(KeySym keysym, std::vector<KeySym> modifiers = {}) {
    // Modifiers are pressed in order and released in reverse: Control then Shift go down, the key
    // goes down and up, then Shift and Control go up.
    for (KeySym m : modifiers) KeyEvent(m, true);
    KeyEvent(keysym, true);
    KeyEvent(keysym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) KeyEvent(*it, false);
  }

  // Types text of any script: each character is bound to a key code that
  // the keyboard map leaves unused.
  void Type(const std::wstring& text) {
    // If every key code already has a symbol, nothing is typed.
    std::vector<KeyCode> spare = SpareKeycodes();
    if (spare.empty()) return;
    std::size_t next = 0;
    for (wchar_t ch : text) {
      // Spare codes are reused in turn, so with 8 spares the ninth character remaps the first code
      // again, after its previous key was released.
      const KeyCode code = spare[next++ % spare.size()];
      // Latin-1 characters are their own keysym; others use the X11 Unicode keysym range,
      // 0x01000000 plus the code point, so U+4E2D becomes 0x01004E2D.
      KeySym sym = ch < 0x100 ? static_cast<KeySym>(ch) : static_cast<KeySym>(0x01000000 | ch);
      KeySym both[2] = {sym, sym};
      // Both the plain and the shifted slot of the code get the symbol, so the modifier state does
      // not change the character.
      XChangeKeyboardMapping(display_, code, 2, both, 1);
      XSync(display_, False);
      XTestFakeKeyEvent(display_, code, True, CurrentTime);
      XTestFakeKeyEvent(display_, code, False, CurrentTime);
      XSync(display_, False);
    }
  }

  // Whether another client holds the pointer (a window manager moving a window).
  bool PointerGrabbedElsewhere() {
    // A successful grab is released at once; only AlreadyGrabbed counts, so other failures, such
    // as a frozen grab, report false.
    const int status = XGrabPointer(display_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                    None, CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return status == AlreadyGrabbed;
  }

  // ---- Reading back ----

  Screenshot Grab(int x, int y, int width, int height) {
    // Reads the rectangle from the root window, so windows of every client are included.
    Screenshot shot;
    XImage* image = XGetImage(display_, root_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    // When no image comes back, the shot stays empty with width and height 0.
    if (image == nullptr) return shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<std::size_t>(width) * height);
    // Each pixel is read with XGetPixel and masked to its low 24 bits, dropping any bits above
    // them.
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        shot.pixels[static_cast<std::size_t>(row) * width + col] =
            static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
  }

  // The top-level window (child of the root or of a frame) with the WM_CLASS.
  Window FindWindowByClass(const std::string& cls) { return Find(root_, cls); }

  // Reads up to 65536 items of the given type; Xlib returns format-32 data as an array of long,
  // one long per item, and any other format or a missing property gives an empty vector.
  std::vector<long> Property(Window w, const char* name, Atom type) {
    std::vector<long> out;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, name, False), 0, 1 << 16, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const long* v = reinterpret_cast<long*>(data);
      out.assign(v, v + count);
    }
    if (data) XFree(data);
    return out;
  }

  // Accepts any type but only the 8-bit format, copied with its length, so embedded NUL bytes are
  // kept.
  std::string StringProperty(Window w, const char* name) {
    std::string out;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, name, False), 0, 1 << 16, False, AnyPropertyType,
                           &actual, &format, &count, &after, &data) == Success &&
        data && format == 8)
      out.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return out;
  }

  // The window's position on the screen.
  std::pair<int, int> RootPosition(Window w) {
    int x = 0, y = 0;
    Window child;
    // The window's origin (0,0), translated into root coordinates; the child window it reports is
    // not used.
    XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child);
    return {x, y};
  }

 private:
  // posix_spawnp searches PATH for the program, and all three standard streams of the child go to
  // /dev/null; it returns -1 when spawning fails.
  static pid_t Spawn(const std::vector<std::string>& argv, int closeInChild = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Used for the pipe's read end, so only the parent reads the display number.
    if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
  }

  // Sends SIGTERM and waits up to 5 seconds for the exit to be reaped, then kills and reaps; the
  // pid is reset to -1, so a second call returns at once.
  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(5));
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    pid = -1;
  }

  // Key codes whose every symbol slot is NoSymbol, highest code first; the map holds per symbols
  // for each code from low to high.
  std::vector<KeyCode> SpareKeycodes() {
    int low = 0, high = 0;
    XDisplayKeycodes(display_, &low, &high);
    int per = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &per);
    std::vector<KeyCode> out;
    for (int code = high; code >= low && map; --code) {
      bool unused = true;
      // Slot i of code c is map[(c - low) * per + i].
      for (int i = 0; i < per; ++i) unused = unused && map[(code - low) * per + i] == NoSymbol;
      if (unused) out.push_back(static_cast<KeyCode>(code));
    }
    if (map) XFree(map);
    return out;
  }

  void KeyEvent(KeySym sym, bool press) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), press ? True : False, CurrentTime);
    XSync(display_, False);
  }

  // A depth-first search from w: w itself if the class part of its WM_CLASS equals cls, else the
  // first match among its children in stacking order, or 0 when there is none.
  Window Find(Window w, const std::string& cls) {
    XClassHint hint{};
    if (XGetClassHint(display_, w, &hint)) {
      const bool match = hint.res_class && cls == hint.res_class;
      // Both hint strings are freed whether or not they match.
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (match) return w;
    }
    Window rootOut, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, w, &rootOut, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && found == 0; ++i) found = Find(children[i], cls);
      if (children) XFree(children);
    }
    return found;
  }

  Options options_;
  // Process ids of the server, window manager and compositor; -1 means not started or already
  // stopped.
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  pid_t compositor_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  Window root_ = 0;
};

}  // namespace TestSupport
