// The window functions of platform/Window.h over the X connection.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Window.h"
#include "platform/x11/NativeWindow.h"
#include "platform/x11/X11Display.h"

namespace Platform {
namespace {

using X11::Display;
using X11::NativeWindow;

// Looks the id up only while the display is open, so each public function below answers as for an
// unknown window (false, 0, an empty Rect or nullptr) before InitializeUi and after ShutdownUi.
NativeWindow* Find(WindowId window) {
  Display& d = Display::Get();
  return d.IsOpen() ? d.Find(window) : nullptr;
}

// Area the two rectangles share, 0 when they only touch or lie apart; for a={0,0,100,100} and
// b={50,50,200,200} it is 50*50=2500.
long Overlap(const Rect& a, const Rect& b) {
  const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Rectangles that do not overlap give an empty Rect{}, which callers detect through Width().
Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}

// Monitors in device pixels (XRandR), or the whole screen.
std::vector<Rect> Monitors() {
  Display& d = Display::Get();
  std::vector<Rect> out;
  int major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5 or later; an older server or a failed query falls through to
  // the whole-screen rectangle below.
  if (XRRQueryVersion(d.X(), &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d.X(), d.Root(), True, &count);
    for (int i = 0; i < count; ++i)
      out.push_back({monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                     monitors[i].y + monitors[i].height});
    if (monitors) XRRFreeMonitors(monitors);
  }
  // With no monitor reported, one rectangle covers the default screen, so the list always has at
  // least one entry.
  if (out.empty()) out.push_back({0, 0, DisplayWidth(d.X(), d.Screen()), DisplayHeight(d.X(), d.Screen())});
  return out;
}

// The window manager's work area of the current desktop, device pixels.
std::optional<Rect> WorkArea() {
  Display& d = Display::Get();
  // With no window manager there is no work area, and callers use the monitor's whole rectangle.
  if (!d.HasWindowManager()) return std::nullopt;
  auto read = [&](Atom property, long length) {
    std::vector<long> values;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Only 32-bit CARDINAL data is taken; Xlib hands 32-bit property items back as C longs, hence
    // the cast to long.
    if (XGetWindowProperty(d.X(), d.Root(), property, 0, length, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const long* v = reinterpret_cast<long*>(data);
      values.assign(v, v + count);
    }
    if (data) XFree(data);
    return values;
  };
  const std::vector<long> desktop = read(d.A().netCurrentDesktop, 1);
  // _NET_WORKAREA holds x, y, width and height for each desktop; 4*64 longs read up to 64
  // desktops.
  const std::vector<long> areas = read(d.A().netWorkarea, 4 * 64);
  // A missing current desktop counts as desktop 0, and a negative number is clamped to 0.
  const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(std::max(0L, desktop[0]));
  // Desktop 2 needs 12 values (three groups of four); fewer means there is no work area.
  if (areas.size() < 4 * (index + 1)) return std::nullopt;
  const long* a = &areas[4 * index];
  return Rect{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[0] + a[2]),
              static_cast<int>(a[1] + a[3])};
}

}  // namespace

bool InitializeUi(std::string& error) { return Display::Get().Open(error); }
bool IsUiInitialized() { return Display::Get().IsOpen(); }

void ShutdownUi() {
  Display& d = Display::Get();
  if (!d.IsOpen()) return;
  while (!d.Windows().empty()) DestroyNativeWindow(d.Windows().front()->Id());
  d.Close();
}
void SetUiScale(double scale) { Display::Get().SetScale(scale); }
void UseDesktopUiScale() { Display::Get().UseDesktopScale(); }
double UiScale() { return Display::Get().Scale(); }

WindowId CreateNativeWindow(const WindowParams& params, IWindowProc* proc) {
  Display& d = Display::Get();
  if (!d.IsOpen() || proc == nullptr) return 0;
  // An owner id that names no window gives a window with no owner.
  auto window = std::make_unique<NativeWindow>(proc, params.owner ? d.Find(params.owner) : nullptr);
  if (!window->Create(params)) return 0;
  // Had Create failed, the unique_ptr would delete the object; from here on it is deleted only by
  // DestroyNativeWindow.
  NativeWindow* w = window.release();
  const WindowId id = w->Id();
  // A WM_CREATE answer of -1 refuses the window: it gets WM_DESTROY and WM_NCDESTROY like any
  // destroyed window, and 0 is returned.
  if (w->Send(WM_CREATE) == -1) {
    DestroyNativeWindow(id);
    return 0;
  }
  return id;
}

void DestroyNativeWindow(WindowId window) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return;
  Display& d = Display::Get();
  // Owned windows are destroyed first, depth first; the list is copied because each nested destroy
  // changes it.
  for (NativeWindow* owned : std::vector<NativeWindow*>(d.Windows()))
    if (owned->Owner() == w) DestroyNativeWindow(owned->Id());
  // Both messages go out while the object still lives; only after unregistering the id is it
  // deleted.
  w->Send(WM_DESTROY);
  w->Send(WM_NCDESTROY);
  UnregisterWindow(window);
  delete w;
}

WindowId GetOwner(WindowId window) {
  const NativeWindow* w = Find(window);
  return w && w->Owner() ? w->Owner()->Id() : 0;
}

bool ShowWindow(WindowId window, ShowCommand command) {
  NativeWindow* w = Find(window);
  return w && w->Show(command);
}

bool IsWindowVisible(WindowId window) {
  const NativeWindow* w = Find(window);
  return w && w->Visible();
}

bool IsIconic(WindowId window) {
  const NativeWindow* w = Find(window);
  return w && w->Iconic();
}

bool IsZoomed(WindowId window) {
  const NativeWindow* w = Find(window);
  return w && w->Zoomed();
}

bool EnableWindow(WindowId window, bool enable) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  // Returns whether the window was disabled before the call, not whether the call succeeded; an
  // unknown window gives false.
  const bool wasDisabled = !w->Enabled();
  w->SetEnabled(enable);
  return wasDisabled;
}

bool IsWindowEnabled(WindowId window) {
  const NativeWindow* w = Find(window);
  return w && w->Enabled();
}

Rect GetWindowRect(WindowId window) {
  const NativeWindow* w = Find(window);
  return w ? w->Bounds() : Rect{};
}

bool MoveWindow(WindowId window, int left, int top) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->Move(left, top);
  return true;
}

bool ResizeWindow(WindowId window, int width, int height) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->Resize(width, height);
  return true;
}

bool SetWindowTitle(WindowId window, std::wstring_view title) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->SetTitle(title);
  return true;
}

bool SetForegroundWindow(WindowId window) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->Activate();
  return true;
}

bool SetFocus(WindowId window) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->Focus();
  return true;
}

WindowId GetFocus() {
  const Display& d = Display::Get();
  return d.Focused() ? d.Focused()->Id() : 0;
}

Rect GetMonitorWorkArea(const Rect& near) {
  Display& d = Display::Get();
  if (!d.IsOpen()) return {};
  // The request is in layout units while monitors and work areas are in device pixels.
  const Rect device{d.ToDevice(near.left), d.ToDevice(near.top), d.ToDevice(near.right), d.ToDevice(near.bottom)};
  const std::vector<Rect> monitors = Monitors();
  // The monitor that holds most of the rectangle, else the one nearest to its centre.
  const Rect* best = &monitors.front();
  // bestOverlap starts at -1 so the first monitor is always taken. A window spanning two monitors
  // with overlaps of 300 and 500 picks the second; a window outside every monitor has overlap 0
  // everywhere, and the monitor whose centre is nearest wins.
  long bestOverlap = -1;
  double bestDistance = 1e300;
  for (const Rect& m : monitors) {
    const long overlap = Overlap(m, device);
    const double cx = (device.left + device.right) / 2.0 - (m.left + m.right) / 2.0;
    const double cy = (device.top + device.bottom) / 2.0 - (m.top + m.bottom) / 2.0;
    const double distance = std::hypot(cx, cy);
    if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
      best = &m;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  Rect area = *best;
  if (const std::optional<Rect> work = WorkArea()) {
    // The work area is clipped to the chosen monitor so that only this monitor's part is returned;
    // when the two do not overlap, the whole monitor is used.
    const Rect clipped = Intersect(*work, *best);
    if (clipped.Width() > 0) area = clipped;
  }
  return {d.ToUnits(area.left), d.ToUnits(area.top), d.ToUnits(area.right), d.ToUnits(area.bottom)};
}

bool SetWindowRegion(WindowId window, std::vector<RowSpan> rows) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->SetRegion(std::move(rows));
  return true;
}

int GetDeviceWidth(WindowId window) {
  const NativeWindow* w = Find(window);
  return w ? w->DeviceWidth() : 0;
}

int GetDeviceHeight(WindowId window) {
  const NativeWindow* w = Find(window);
  return w ? w->DeviceHeight() : 0;
}

bool SetWindowIcons(WindowId window, std::span<const IconPixels> icons) {
  NativeWindow* w = Find(window);
  if (w == nullptr) return false;
  w->SetIcons(icons);
  return true;
}

void SetWindowCursor(WindowId window, PointerShape shape) {
  if (NativeWindow* w = Find(window)) w->SetPointerShape(shape);
}

cairo_surface_t* GetWindowSurface(WindowId window) {
  const NativeWindow* w = Find(window);
  return w ? w->Surface() : nullptr;
}

void PresentWindow(WindowId window, std::span<const Rect> rects) {
  if (NativeWindow* w = Find(window)) w->Present(rects);
}

// A paint is requested only for a window that exists.
void InvalidateWindow(WindowId window) {
  if (Find(window)) RequestPaint(window);
}

void SetWindowShadow(WindowId window, cairo_surface_t* image, int dx, int dy) {
  if (NativeWindow* w = Find(window)) w->SetShadow(image, dx, dy);
}

bool IsCompositing() {
  const Display& d = Display::Get();
  return d.IsOpen() && d.Compositing();
}

unsigned GetKeyModifiers() { return Display::Get().Modifiers(); }

std::wstring GetClipboardText() {
  Display& d = Display::Get();
  return d.IsOpen() ? d.ClipboardText() : std::wstring();
}

void SetClipboardText(std::wstring_view text) {
  Display& d = Display::Get();
  if (d.IsOpen()) d.SetClipboard(text);
}

}  // namespace Platform
