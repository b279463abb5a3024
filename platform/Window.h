// Native top-level windows on the X display: frameless, fixed in size, owned
// (transient) or not, painted entirely by the program from a cairo surface.
//
// Everything here runs on the UI thread, after InitializeUi succeeded. Sizes
// and positions are in layout units: the platform multiplies them by the
// display's scale factor for the X server and divides pointer positions by
// it, so nothing above this layer sees device pixels except where a function
// says so. Windows report through the message loop (platform/MessageLoop.h)
// with the messages of platform/WindowMessages.h:
//
//   WM_CREATE (sent during CreateNativeWindow), WM_SHOWWINDOW, WM_MOVE, WM_SIZE,
//   WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT, WM_CLOSE (the window
//   manager's close request has result code 0), WM_NCHITTEST before a press,
//   WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSELEAVE, WM_MOUSEWHEEL,
//   WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE,
//   WM_DWMCOMPOSITIONCHANGED, WM_DESTROY, WM_NCDESTROY.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/WindowRegion.h"

namespace Platform {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// Connects to the X display ($DISPLAY) for the UI thread. False with a
// sentence in `error` when no display can be reached. X errors are logged,
// never fatal; a lost connection ends the process with exit code 3.
bool InitializeUi(std::string& error);
bool IsUiInitialized();
// Destroys every window and closes the connection (tests open a new display).
void ShutdownUi();

// The display's scale factor: device pixels per layout unit. InitializeUi
// reads the desktop's (platform/UiScale.h) unless one was set before it; a
// set scale is snapped to the nearest honoured one and stays until
// UseDesktopUiScale. Windows take the scale when they are made.
void SetUiScale(double scale);
void UseDesktopUiScale();
double UiScale();

struct WindowParams {
  WindowId owner = 0;        // transient for this window (a dialog), or none
  std::wstring className;    // WM_CLASS
  std::wstring title;        // _NET_WM_NAME
  int width = 0;             // layout units; 0 takes a small default
  int height = 0;
};

// Creates the window, unmapped, and sends it WM_CREATE; a procedure that
// answers WM_CREATE with -1 gets the window destroyed again and 0 returned.
WindowId CreateNativeWindow(const WindowParams& params, IWindowProc* proc);
// Destroys the windows it owns first, then sends WM_DESTROY and WM_NCDESTROY.
void DestroyNativeWindow(WindowId window);
WindowId GetOwner(WindowId window);

enum class ShowCommand {
  Hide,
  Show,            // map and activate
  ShowNoActivate,  // map without taking the focus
  Minimize,
  Maximize,        // fill the work area of its monitor
  Restore,         // back from minimised or maximised
};
bool ShowWindow(WindowId window, ShowCommand command);
bool IsWindowVisible(WindowId window);
bool IsIconic(WindowId window);
bool IsZoomed(WindowId window);

// A disabled window receives no pointer or key messages; a click on it
// activates the enabled window it owns instead (its modal dialog).
bool EnableWindow(WindowId window, bool enable);
bool IsWindowEnabled(WindowId window);

// The visible window in screen coordinates (a shadow margin is not part of it).
Rect GetWindowRect(WindowId window);
bool MoveWindow(WindowId window, int left, int top);
bool ResizeWindow(WindowId window, int width, int height);
bool SetWindowTitle(WindowId window, std::wstring_view title);

bool SetForegroundWindow(WindowId window);
bool SetFocus(WindowId window);
WindowId GetFocus();

// The work area (without panels) of the monitor that holds most of `near`.
Rect GetMonitorWorkArea(const Rect& near);

// The window's shape, in device pixels: for each row from the top, the
// columns inside it (platform/WindowRegion.h). Empty: the whole rectangle.
bool SetWindowRegion(WindowId window, std::vector<RowSpan> rows);
// The window's size in device pixels.
int GetDeviceWidth(WindowId window);
int GetDeviceHeight(WindowId window);

// Icons for the task bar and switcher: pixels 0xAARRGGBB, not premultiplied.
struct IconPixels {
  int width;
  int height;
  std::vector<std::uint32_t> argb;
};
bool SetWindowIcons(WindowId window, std::span<const IconPixels> icons);

enum class PointerShape { Arrow, Hand, IBeam };
void SetWindowCursor(WindowId window, PointerShape shape);

// Painting: the window's surface is a premultiplied ARGB32 image of its
// device size whose device scale is the display's, so drawing in layout
// units is sharp. After drawing, PresentWindow copies the given rectangles
// (layout units) to the screen. InvalidateWindow asks for a WM_PAINT.
cairo_surface_t* GetWindowSurface(WindowId window);
void PresentWindow(WindowId window, std::span<const Rect> rects);
void InvalidateWindow(WindowId window);

// A drop shadow drawn in a transparent margin around the window while a
// compositing manager runs (without one it is kept but not shown). `image`
// is premultiplied ARGB32 in device pixels; (dx, dy) is where its top-left
// corner lies relative to the window's, in device pixels. Null removes it.
void SetWindowShadow(WindowId window, cairo_surface_t* image, int dx, int dy);
// Whether a compositing manager runs on the window's screen.
bool IsCompositing();

// The modifier keys held during the message being handled (kModifier*).
unsigned GetKeyModifiers();

// The CLIPBOARD selection as text; empty when it holds none or its owner
// does not answer within a second.
std::wstring GetClipboardText();
void SetClipboardText(std::wstring_view text);

}  // namespace Platform
