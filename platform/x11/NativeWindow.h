// One top-level X window: its properties, state, surfaces and presentation.
// The window draws in a 32-bit surface of its device size; what reaches the
// screen is composed into a presentation buffer the size of the X window,
// which is larger than the window by the shadow's margin while a compositor
// runs (the margin is transparent but for the shadow and takes no input).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>

#include <vector>

#include "platform/Window.h"
#include "platform/x11/X11Display.h"

namespace Platform::X11 {

class NativeWindow {
 public:
  NativeWindow(IWindowProc* proc, NativeWindow* owner);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  bool Create(const WindowParams& params);
  WindowId Id() const { return id_; }
  ::Window X() const { return window_; }
  NativeWindow* Owner() const { return owner_; }
  std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  void Queue(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  // State.
  bool Show(ShowCommand command);
  bool Visible() const { return visible_; }
  bool Iconic() const { return iconic_; }
  bool Zoomed() const { return zoomed_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  Rect Bounds() const;  // layout units, screen coordinates
  void Move(int left, int top);
  void Resize(int width, int height);
  void SetTitle(std::wstring_view title);
  void Activate();
  void Focus();
  void SetRegion(std::vector<RowSpan> rows);
  void SetIcons(std::span<const IconPixels> icons);
  void SetPointerShape(PointerShape shape);
  int DeviceWidth() const { return deviceWidth_; }
  int DeviceHeight() const { return deviceHeight_; }

  // Painting.
  cairo_surface_t* Surface() const { return content_; }
  void Present(std::span<const Rect> rects);
  void SetShadow(cairo_surface_t* image, int dx, int dy);
  void CompositingChanged();

  // Events of this window, from the display's translation.
  void OnExpose(int x, int y, int width, int height);
  void FlushExposes();
  void OnConfigure();
  void OnMapped(bool mapped);
  void OnStateProperty();
  void OnFocus(bool in);
  void OnButton(const XButtonEvent& event, bool press);
  void OnMotion(int x, int y, int rootX, int rootY);
  void OnCrossing(const XCrossingEvent& event, bool enter);
  void OnKey(XKeyEvent& event, bool press);
  void OnClientMessage(const XClientMessageEvent& event);

 private:
  struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  void SetProperties(const WindowParams& params);
  void EnsureInputContext();
  cairo_surface_t* NewContent() const;
  void SetNormalHints();
  void UpdateFrameExtents();
  Margins WantedMargins() const;
  void ApplyMargins();
  void ApplyShapes();
  bool AllocateBuffers();
  void FreeBuffers();
  void Compose(int x, int y, int width, int height);  // device, X window coordinates
  void Put(int x, int y, int width, int height);
  void PutAll();
  void PlaceX();  // moves the X window so the visible part is at the wanted position
  void BeginMove(int rootX, int rootY);
  bool InContent(int x, int y) const;
  std::intptr_t ClientPoint(int x, int y) const;

  IWindowProc* proc_;
  NativeWindow* owner_;
  WindowId id_ = 0;
  ::Window window_ = 0;
  XIC ic_ = nullptr;
  bool icTried_ = false;
  bool shownOnce_ = false;  // a first picture went to the screen
  GC gc_ = nullptr;

  // Geometry: layout size, device size, the visible window's device position
  // on the screen, the margin around it.
  int width_ = 0, height_ = 0;
  int deviceWidth_ = 0, deviceHeight_ = 0;
  int deviceX_ = 0, deviceY_ = 0;
  Margins margins_;
  std::vector<RowSpan> region_;

  bool visible_ = false;
  bool mapped_ = false;
  bool iconic_ = false;
  bool zoomed_ = false;
  bool enabled_ = true;
  bool activateOnMap_ = false;
  bool placeOnMap_ = false;
  Rect restoreBounds_{};

  cairo_surface_t* content_ = nullptr;      // what the window draws, device size
  cairo_surface_t* presented_ = nullptr;    // X window size, what is on the screen
  cairo_surface_t* shadow_ = nullptr;
  int shadowX_ = 0, shadowY_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool usingShm_ = false;
  std::vector<XRectangle> exposed_;

  // Moving the window ourselves where no window manager does it.
  bool moving_ = false;
  int moveOffsetX_ = 0, moveOffsetY_ = 0;
  bool pointerInside_ = false;
  PointerShape cursor_ = PointerShape::Arrow;
};

}  // namespace Platform::X11
