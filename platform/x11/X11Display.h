// The X connection of the UI thread and what the window layer keeps about
// it: atoms, the visual windows are made with, the extensions found, the
// input method, the cursors, the window manager and the compositor. Only
// files of the window layer include this; X types go no further.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Window.h"

namespace Platform::X11 {

class NativeWindow;

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState, wmClientMachine;
  Atom netWmPing, netWmName, netWmIconName, netWmPid, netWmIcon, netWmState, netWmStateModal,
      netWmStateSkipTaskbar, netWmWindowType, netWmWindowTypeDialog, netWmWindowTypeNormal, netActiveWindow,
      netWmMoveResize, netSupported, netSupportingWmCheck, netWorkarea, netCurrentDesktop, netFrameExtents,
      gtkFrameExtents, motifWmHints, utf8String, clipboard, targets, text, velmoraSelection, incr, compositor;
};

class Display {
 public:
  static Display& Get();

  bool Open(std::string& error);
  void Close();
  bool IsOpen() const { return display_ != nullptr; }

  ::Display* X() const { return display_; }
  int Screen() const { return screen_; }
  ::Window Root() const { return root_; }
  const Atoms& A() const { return atoms_; }
  Visual* WindowVisual() const { return visual_; }
  int WindowDepth() const { return depth_; }
  Colormap WindowColormap() const { return colormap_; }
  bool HasArgbVisual() const { return argb_; }
  bool HasShm() const { return shm_; }
  bool HasShape() const { return shape_; }
  // Opened on first use; null where the locale has none.
  XIM InputMethod();
  Cursor CursorFor(PointerShape shape) const;

  double Scale() const { return scale_; }
  // A scale the program chose; without one, Open reads the desktop's.
  void SetScale(double scale);
  void UseDesktopScale() { scaleChosen_ = false; }
  int ToDevice(int units) const;
  int ToUnits(int device) const;

  // Whether a compositing manager / an EWMH window manager runs, and whether
  // it offers the atom in _NET_SUPPORTED.
  bool Compositing() const { return compositing_; }
  bool HasWindowManager() const { return wmWindow_ != 0; }
  bool WmSupports(Atom atom) const;

  // The time of the last event, for requests that ask for one.
  Time LastTime() const { return lastTime_; }
  unsigned Modifiers() const { return modifiers_; }

  // Windows by X id and by message-loop id.
  void Add(NativeWindow* window);
  void Remove(NativeWindow* window);
  NativeWindow* Find(::Window x) const;
  NativeWindow* Find(WindowId id) const;
  const std::vector<NativeWindow*>& Windows() const { return windows_; }
  NativeWindow* Focused() const { return focused_; }
  void SetFocused(NativeWindow* window) { focused_ = window; }

  // The hidden window that owns our selections.
  ::Window HelperWindow() const { return helper_; }

  // A trapped X error: set while TrapErrors is active.
  void TrapErrors();
  bool UntrapErrors();  // true when an error happened meanwhile

  // Reads and translates every event already received.
  void ProcessEvents();

  // Clipboard (X11Clipboard.cpp).
  std::wstring ClipboardText();
  void SetClipboard(std::wstring_view text);

 private:
  void InternAtoms();
  void FindVisual();
  std::string ResourceValue(const char* name, const char* cls) const;
  void ReadWindowManager();
  void ReadSupported();
  void FollowCompositor();
  void SetCompositing(bool on);
  void Handle(XEvent& event);
  void HandleSelectionRequest(const XSelectionRequestEvent& request);
  friend int OnXError(::Display*, XErrorEvent*);

  ::Display* display_ = nullptr;
  int screen_ = 0;
  ::Window root_ = 0;
  ::Window helper_ = 0;
  Atoms atoms_{};
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool argb_ = false;
  bool shm_ = false;
  bool shape_ = false;
  int xfixesEvent_ = -1;
  XIM im_ = nullptr;
  bool imTried_ = false;
  Cursor cursors_[3] = {};
  double scale_ = 1.0;
  bool scaleChosen_ = false;
  bool compositing_ = false;
  ::Window wmWindow_ = 0;
  std::vector<Atom> supported_;
  Time lastTime_ = CurrentTime;
  unsigned modifiers_ = 0;
  std::vector<NativeWindow*> windows_;
  std::unordered_map<::Window, NativeWindow*> byX_;
  NativeWindow* focused_ = nullptr;
  bool trapping_ = false;
  bool trapped_ = false;
  std::string clipboard_;  // what we offer while we own CLIPBOARD (UTF-8)
  bool ownsClipboard_ = false;
};

// Key symbols as the virtual-key codes the framework uses; 0 for none.
unsigned VirtualKeyFromKeysym(KeySym keysym);
unsigned ModifiersFromState(unsigned state);

}  // namespace Platform::X11
