/*
 * Owns the process's single X connection, reached through Get. Open sets the locale and error
 * handlers, connects, reads the scale, interns atoms, picks a visual, probes extensions, makes
 * cursors and a helper window, follows the window manager and compositor, and registers the
 * connection with the message loop, which drains events and then flushes each window's pending
 * exposes. Handle deals itself with display-wide events (compositor selection, clipboard, keyboard
 * map, root properties) and passes the rest to the NativeWindow found by its X id. The display
 * keeps the window list, the focus, the last server time, the modifier state and the compositing
 * flag, and tells every window when that flag changes.
 */
#include "platform/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "platform/DebugOutput.h"
#include "platform/MessageLoop.h"
#include "platform/Text.h"
#include "platform/UiScale.h"
#include "platform/x11/NativeWindow.h"

namespace Platform::X11 {

int OnXError(::Display* display, XErrorEvent* error) {
  Display& d = Display::Get();
  // Between TrapErrors and UntrapErrors an error is only recorded; otherwise it is logged and the
  // program goes on.
  if (d.trapping_) {
    d.trapped_ = true;
    return 0;
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  char line[400];
  std::snprintf(line, sizeof line, "X error ignored: %s (request %d.%d, resource 0x%lx)\n", text,
                error->request_code, error->minor_code, error->resourceid);
  OutputDebugString(Utf8ToWide(line));
  return 0;
}

namespace {

// The connection is gone: nothing can be shown any more.
int OnIoError(::Display*) {
  // Xlib ends the process if this handler returns, and the lost connection allows no further Xlib
  // calls, so only write and _exit are used.
  static const char message[] = "The connection to the X display was lost; the installer ends.\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
  _exit(3);
}

// Xutf8LookupString needs a UTF-8 locale for the input method.
void ChooseUtf8Locale() {
  // The user's locale is kept when its codeset is UTF-8; otherwise C.UTF-8 is used, or plain C
  // when that is not installed. Only LC_CTYPE changes.
  if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

}  // namespace

Display& Display::Get() {
  static Display display;
  return display;
}

bool Display::Open(std::string& error) {
  // Opening while already open does nothing and reports success.
  if (display_) return true;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    error = "No X display is set (DISPLAY is empty).";
    return false;
  }
  ChooseUtf8Locale();
  // The handlers are set before connecting so that errors raised while opening reach them.
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIoError);
  display_ = XOpenDisplay(name);
  if (display_ == nullptr) {
    error = std::string("The X display \"") + name + "\" cannot be reached.";
    return false;
  }
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  // A scale chosen through SetScale before Open wins over the desktop's settings.
  if (!scaleChosen_) {
    const std::string dpi = ResourceValue("Xft.dpi", "Xft.Dpi");
    scale_ = DesktopScale(std::getenv("GDK_SCALE"), dpi.empty() ? nullptr : dpi.c_str());
  }
  InternAtoms();
  FindVisual();

  int major = 0, minor = 0;
  Bool pixmaps = False;
  // Shared memory is used only when the extension answers and VELMORA_NO_SHM is unset.
  shm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps) && std::getenv("VELMORA_NO_SHM") == nullptr;
  int event = 0, err = 0;
  shape_ = XShapeQueryExtension(display_, &event, &err);
  int fixesError = 0;
  // -1 marks XFixes as absent; FollowCompositor and Handle test for it.
  if (!XFixesQueryExtension(display_, &xfixesEvent_, &fixesError)) xfixesEvent_ = -1;

  // The order must match CursorFor: 0 arrow, 1 hand, 2 text beam.
  cursors_[0] = XCreateFontCursor(display_, XC_left_ptr);
  cursors_[1] = XCreateFontCursor(display_, XC_hand2);
  cursors_[2] = XCreateFontCursor(display_, XC_xterm);

  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  // A 1x1 input-only window that owns the clipboard and receives conversions; PropertyNotify on it
  // updates lastTime_ in Handle.
  helper_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attrs);
  XSelectInput(display_, root_, PropertyChangeMask);
  ReadWindowManager();
  FollowCompositor();

  // The first callback drains the queue, flushes each window's exposes over a copy of the list
  // (handlers can create or destroy windows), then sends pending output; the second reads the
  // socket into the queue before draining.
  AddEventSource({ConnectionNumber(display_),
                  [this] {
                    ProcessEvents();
                    for (NativeWindow* w : std::vector<NativeWindow*>(windows_)) w->FlushExposes();
                    XFlush(display_);
                  },
                  [this] {
                    XEventsQueued(display_, QueuedAfterReading);
                    ProcessEvents();
                  }});
  return true;
}

void Display::Close() {
  RemoveEventSources();
  for (Cursor& c : cursors_) {
    if (c) XFreeCursor(display_, c);
    c = 0;
  }
  if (im_) XCloseIM(im_);
  im_ = nullptr;
  imTried_ = false;
  // Windows are not destroyed here; ShutdownUi destroys them before calling Close. The fields are
  // reset so Open can run again, while scale_ and scaleChosen_ are kept.
  XCloseDisplay(display_);
  display_ = nullptr;
  helper_ = 0;
  wmWindow_ = 0;
  supported_.clear();
  compositing_ = false;
  ownsClipboard_ = false;
  clipboard_.clear();
}

void Display::InternAtoms() {
  const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE", "WM_CLIENT_MACHINE",
                         "_NET_WM_PING", "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_WM_PID", "_NET_WM_ICON",
                         "_NET_WM_STATE", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_ACTIVE_WINDOW", "_NET_WM_MOVERESIZE", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK",
                         "_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS",
                         "_MOTIF_WM_HINTS", "UTF8_STRING", "CLIPBOARD", "TARGETS", "TEXT", "VELMORA_SELECTION",
                         "INCR", nullptr};
  // The count leaves out the closing nullptr.
  constexpr int count = sizeof names / sizeof names[0] - 1;
  Atom out[count + 1] = {};
  // All atoms are interned in one request.
  XInternAtoms(display_, const_cast<char**>(names), count, False, out);
  // fields must follow the order of names; the static_assert checks only the count.
  Atom* fields[] = {&atoms_.wmProtocols, &atoms_.wmDeleteWindow, &atoms_.wmState, &atoms_.wmChangeState,
                    &atoms_.wmClientMachine, &atoms_.netWmPing, &atoms_.netWmName, &atoms_.netWmIconName,
                    &atoms_.netWmPid, &atoms_.netWmIcon, &atoms_.netWmState, &atoms_.netWmStateModal,
                    &atoms_.netWmStateSkipTaskbar, &atoms_.netWmWindowType, &atoms_.netWmWindowTypeDialog,
                    &atoms_.netWmWindowTypeNormal, &atoms_.netActiveWindow, &atoms_.netWmMoveResize,
                    &atoms_.netSupported, &atoms_.netSupportingWmCheck, &atoms_.netWorkarea,
                    &atoms_.netCurrentDesktop, &atoms_.netFrameExtents, &atoms_.gtkFrameExtents,
                    &atoms_.motifWmHints, &atoms_.utf8String, &atoms_.clipboard, &atoms_.targets, &atoms_.text,
                    &atoms_.velmoraSelection, &atoms_.incr};
  static_assert(sizeof fields / sizeof fields[0] == count);
  for (int i = 0; i < count; ++i) *fields[i] = out[i];
  // The compositor selection is per screen, for example _NET_WM_CM_S0 on screen 0.
  const std::string cm = "_NET_WM_CM_S" + std::to_string(screen_);
  atoms_.compositor = XInternAtom(display_, cm.c_str(), False);
}

// A 32-bit visual lets a window carry a translucent shadow margin once a
// compositor runs, without being made again; without one the default visual serves.
void Display::FindVisual() {
  XVisualInfo info{};
  // VELMORA_NO_ARGB forces the default visual, which turns compositing off in FollowCompositor and
  // SetCompositing.
  if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &info) && std::getenv("VELMORA_NO_ARGB") == nullptr) {
    visual_ = info.visual;
    depth_ = 32;
    argb_ = true;
    // A visual other than the default needs its own colormap.
    colormap_ = XCreateColormap(display_, root_, visual_, AllocNone);
    return;
  }
  visual_ = DefaultVisual(display_, screen_);
  depth_ = DefaultDepth(display_, screen_);
  colormap_ = DefaultColormap(display_, screen_);
}

// Opening the input method reads the locale's compose table, which takes
// longer than painting a window: it waits until a window takes the keyboard.
XIM Display::InputMethod() {
  if (!imTried_) {
    // The open is tried once; after a failure, nullptr is returned from then on.
    imTried_ = true;
    if (XSupportsLocale()) {
      XSetLocaleModifiers("");
      im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    }
  }
  return im_;
}

Cursor Display::CursorFor(PointerShape shape) const {
  switch (shape) {
    case PointerShape::Hand: return cursors_[1];
    case PointerShape::IBeam: return cursors_[2];
    default: return cursors_[0];
  }
}

void Display::SetScale(double scale) {
  // The scale is snapped to the nearest honoured value and marked as chosen, so a later Open does
  // not replace it.
  scale_ = NearestHonouredScale(scale);
  scaleChosen_ = true;
}

// A value of the resource database the desktop keeps on the root window
// (RESOURCE_MANAGER, what xrdb loads); empty when it has none.
std::string Display::ResourceValue(const char* name, const char* cls) const {
  const char* text = XResourceManagerString(display_);
  if (text == nullptr) return {};
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(text);
  if (db == nullptr) return {};
  char* type = nullptr;
  XrmValue value{};
  std::string out;
  if (XrmGetResource(db, name, cls, &type, &value) && value.addr != nullptr && value.size > 0)
    out.assign(value.addr, strnlen(value.addr, value.size));
  XrmDestroyDatabase(db);
  return out;
}

int Display::ToDevice(int units) const { return ToDevicePixels(units, scale_); }
// The inverse of ToDevice, rounded: at scale 1.5, 300 device pixels give 200 units.
int Display::ToUnits(int device) const { return static_cast<int>(std::lround(device / scale_)); }

// An EWMH window manager names its check window on the root, and the check
// window names itself.
void Display::ReadWindowManager() {
  wmWindow_ = 0;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, root_, atoms_.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1) {
    const ::Window check = *reinterpret_cast<::Window*>(data);
    XFree(data);
    data = nullptr;
    // The property can name a window that no longer exists; the resulting BadWindow is trapped,
    // not logged.
    TrapErrors();
    if (XGetWindowProperty(display_, check, atoms_.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && *reinterpret_cast<::Window*>(data) == check)
      wmWindow_ = check;
    UntrapErrors();
  }
  if (data) XFree(data);
  ReadSupported();
}

void Display::ReadSupported() {
  supported_.clear();
  // Without a window manager the list stays empty, so WmSupports is false for every atom.
  if (wmWindow_ == 0) return;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, root_, atoms_.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    const Atom* atoms = reinterpret_cast<Atom*>(data);
    supported_.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
}

bool Display::WmSupports(Atom atom) const {
  return std::find(supported_.begin(), supported_.end(), atom) != supported_.end();
}

// A compositing manager owns the selection _NET_WM_CM_S<screen>; XFixes tells
// when its owner changes.
void Display::FollowCompositor() {
  if (xfixesEvent_ >= 0) {
    XFixesSelectSelectionInput(display_, root_, atoms_.compositor,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  // Compositing counts only with a 32-bit visual, because the shadow margin needs alpha.
  compositing_ = argb_ && XGetSelectionOwner(display_, atoms_.compositor) != None;
}

void Display::SetCompositing(bool on) {
  on = on && argb_;
  if (on == compositing_) return;
  compositing_ = on;
  // Iterates over a copy because a window's handler may change the list.
  for (NativeWindow* w : std::vector<NativeWindow*>(windows_)) w->CompositingChanged();
}

void Display::Add(NativeWindow* window) {
  windows_.push_back(window);
  byX_[window->X()] = window;
}

void Display::Remove(NativeWindow* window) {
  std::erase(windows_, window);
  byX_.erase(window->X());
  // Cleared so that GetFocus never returns a window that is gone.
  if (focused_ == window) focused_ = nullptr;
}

NativeWindow* Display::Find(::Window x) const {
  const auto it = byX_.find(x);
  return it == byX_.end() ? nullptr : it->second;
}

NativeWindow* Display::Find(WindowId id) const {
  for (NativeWindow* w : windows_)
    if (w->Id() == id) return w;
  return nullptr;
}

void Display::TrapErrors() {
  // Syncing first keeps errors from earlier requests out of the trap.
  XSync(display_, False);
  trapping_ = true;
  trapped_ = false;
}

bool Display::UntrapErrors() {
  // The sync makes every error from the trapped requests arrive before the result is read.
  XSync(display_, False);
  trapping_ = false;
  return trapped_;
}

void Display::ProcessEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // The input method sees key events first (composition, pre-editing).
    if (XFilterEvent(&event, None)) continue;
    Handle(event);
  }
}

void Display::Handle(XEvent& event) {
  // XFixes event numbers are offsets from the base the extension reported.
  if (xfixesEvent_ >= 0 && event.type == xfixesEvent_ + XFixesSelectionNotify) {
    const auto& e = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
    if (e.selection == atoms_.compositor) SetCompositing(e.owner != None);
    return;
  }
  switch (event.type) {
    case SelectionRequest:
      HandleSelectionRequest(event.xselectionrequest);
      return;
    case MappingNotify:
      // Key symbols are looked up in our copy of the keyboard map.
      if (event.xmapping.request != MappingPointer) XRefreshKeyboardMapping(&event.xmapping);
      return;
    case SelectionClear:
      if (event.xselectionclear.selection == atoms_.clipboard) {
        ownsClipboard_ = false;
        clipboard_.clear();
      }
      return;
    case PropertyNotify:
      // Property changes carry server times, which clipboard claims and conversions need.
      lastTime_ = event.xproperty.time;
      if (event.xproperty.window == root_) {
        // A window manager that starts or restarts replaces its check window, so both are read
        // again.
        if (event.xproperty.atom == atoms_.netSupportingWmCheck) ReadWindowManager();
        if (event.xproperty.atom == atoms_.netSupported) ReadSupported();
        return;
      }
      break;
    default:
      break;
  }

  // Events for windows that are not ours, such as the helper's, end here.
  NativeWindow* w = Find(event.xany.window);
  if (w == nullptr) return;
  switch (event.type) {
    case Expose:
      w->OnExpose(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
      break;
    case ConfigureNotify:
      w->OnConfigure();
      break;
    case MapNotify:
      w->OnMapped(true);
      break;
    case UnmapNotify:
      w->OnMapped(false);
      break;
    case PropertyNotify:
      if (event.xproperty.atom == atoms_.wmState) w->OnStateProperty();
      break;
    case FocusIn:
    case FocusOut:
      // Grabs (a window manager moving the window) and pointer-only changes
      // are no change of the keyboard focus.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
          event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior)
        break;
      w->OnFocus(event.type == FocusIn);
      break;
    case ButtonPress:
    case ButtonRelease:
      lastTime_ = event.xbutton.time;
      modifiers_ = ModifiersFromState(event.xbutton.state);
      w->OnButton(event.xbutton, event.type == ButtonPress);
      break;
    case MotionNotify: {
      // Only the latest position of a burst matters; a burst ends at any other event.
      XEvent next;
      // QueuedAlready looks only at events already read, so the merge never blocks. Three queued
      // motions on the same window are handled as one, with the last one's position, time and
      // state.
      while (XEventsQueued(display_, QueuedAlready) > 0) {
        XPeekEvent(display_, &next);
        if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window) break;
        XNextEvent(display_, &event);
      }
      lastTime_ = event.xmotion.time;
      modifiers_ = ModifiersFromState(event.xmotion.state);
      w->OnMotion(event.xmotion.x, event.xmotion.y, event.xmotion.x_root, event.xmotion.y_root);
      break;
    }
    case EnterNotify:
    case LeaveNotify:
      lastTime_ = event.xcrossing.time;
      w->OnCrossing(event.xcrossing, event.type == EnterNotify);
      break;
    case KeyPress:
    case KeyRelease:
      lastTime_ = event.xkey.time;
      modifiers_ = ModifiersFromState(event.xkey.state);
      w->OnKey(event.xkey, event.type == KeyPress);
      break;
    case ClientMessage:
      w->OnClientMessage(event.xclient);
      break;
    default:
      break;
  }
}

}  // namespace Platform::X11
