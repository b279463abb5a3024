/*
 * Runs a frameless top-level X11 window and turns its X events into the Win32-style messages of
 * platform/WindowMessages.h, which go straight to the window procedure through Send or to
 * QueueInputMessage through Queue. Painting goes into a cairo content surface at device size;
 * Compose copies dirty parts into a presentation buffer (shared memory or a plain XImage) and Put
 * hands them to the server. Under compositing, a shadow adds margins around the content that
 * enlarge the X window. deviceX_/deviceY_ always mean the content's origin, so every X call
 * subtracts the margins. Create must run before any other method, and buffers are rebuilt whenever
 * size or margins change.
 */
#include "platform/x11/NativeWindow.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Text.h"
#include "platform/UiScale.h"

namespace Platform::X11 {
namespace {

// Fallback size in layout units when the parameters give zero or a negative value.
constexpr int kDefaultWidth = 300;
constexpr int kDefaultHeight = 200;
// Sent as the direction field of the _NET_WM_MOVERESIZE request in BeginMove.
constexpr long kMoveResizeMove = 8;  // _NET_WM_MOVERESIZE_MOVE
// The EWMH source indication for a normal application, used by both the activation and the move
// requests.
constexpr long kSourceApplication = 1;

// Selected at creation and selected again by EnsureInputContext with the input method's filter
// events added, so both places must see the same base mask.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | PropertyChangeMask;

Display& D() { return Display::Get(); }

// Format 32 properties are read by Xlib from an array of long, hence vector<long>; PropModeReplace
// overwrites any earlier value.
void SetCardinals(::Window window, Atom property, const std::vector<long>& values) {
  XChangeProperty(D().X(), window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// Like SetCardinals, but typed as atoms; Atom arrays also go as format 32.
void SetAtoms(::Window window, Atom property, const std::vector<Atom>& values) {
  XChangeProperty(D().X(), window, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// The length is the byte count, so the property holds the text without a terminating NUL.
void SetUtf8(::Window window, Atom property, const std::string& text) {
  XChangeProperty(D().X(), window, property, D().A().utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// The region as rectangles: rows with the same span merge into one.
std::vector<XRectangle> RegionRectangles(const std::vector<RowSpan>& rows, int dx, int dy) {
  // Example: rows {2,8},{2,8},{0,10} with no offset become the rectangles (2,0,6x2) and
  // (0,2,10x1).
  std::vector<XRectangle> out;
  for (std::size_t y = 0; y < rows.size();) {
    std::size_t end = y + 1;
    while (end < rows.size() && rows[end].left == rows[y].left && rows[end].right == rows[y].right) ++end;
    // An empty span is skipped, but its run of rows still advances y, so the rows after it keep
    // their place.
    if (rows[y].right > rows[y].left) {
      out.push_back({static_cast<short>(rows[y].left + dx), static_cast<short>(y + dy),
                     static_cast<unsigned short>(rows[y].right - rows[y].left), static_cast<unsigned short>(end - y)});
    }
    y = end;
  }
  return out;
}

}  // namespace

// Only stores the procedure and owner; nothing exists on the X side until Create.
NativeWindow::NativeWindow(IWindowProc* proc, NativeWindow* owner) : proc_(proc), owner_(owner) {}

NativeWindow::~NativeWindow() {
  // Buffers go first: with shared memory FreeBuffers still needs the display connection to detach.
  FreeBuffers();
  if (content_) cairo_surface_destroy(content_);
  if (shadow_) cairo_surface_destroy(shadow_);
  ::Display* x = D().X();
  if (ic_) XDestroyIC(ic_);
  if (gc_) XFreeGC(x, gc_);
  // Remove pairs with the Add in Create, which happens only after XCreateWindow succeeded.
  if (window_) {
    D().Remove(this);
    XDestroyWindow(x, window_);
    XFlush(x);
  }
}

bool NativeWindow::Create(const WindowParams& params) {
  Display& d = D();
  ::Display* x = d.X();
  width_ = params.width > 0 ? params.width : kDefaultWidth;
  height_ = params.height > 0 ? params.height : kDefaultHeight;
  // At least one device pixel, so neither XCreateWindow nor cairo gets a zero size.
  deviceWidth_ = std::max(1, d.ToDevice(width_));
  deviceHeight_ = std::max(1, d.ToDevice(height_));
  // Until it is placed, the window sits in the middle of the screen.
  deviceX_ = std::max(0, (DisplayWidth(x, d.Screen()) - deviceWidth_) / 2);
  deviceY_ = std::max(0, (DisplayHeight(x, d.Screen()) - deviceHeight_) / 2);

  XSetWindowAttributes attrs{};
  attrs.colormap = d.WindowColormap();
  attrs.border_pixel = 0;
  // With background None the server paints nothing into exposed parts, and NorthWest bit gravity
  // keeps the contents when the size changes; FlushExposes refills them from the buffer.
  attrs.background_pixmap = None;
  attrs.bit_gravity = NorthWestGravity;
  attrs.event_mask = kEventMask;
  window_ = XCreateWindow(x, d.Root(), deviceX_, deviceY_, static_cast<unsigned>(deviceWidth_),
                          static_cast<unsigned>(deviceHeight_), 0, d.WindowDepth(), InputOutput, d.WindowVisual(),
                          CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask, &attrs);
  // On failure nothing has been registered or added, so the destructor only frees surfaces.
  if (window_ == 0) return false;
  id_ = RegisterWindow(proc_);
  d.Add(this);
  gc_ = XCreateGC(x, window_, 0, nullptr);
  XDefineCursor(x, window_, d.CursorFor(PointerShape::Arrow));
  // Properties are set before any mapping; Create does not map the window.
  SetProperties(params);
  // The content must exist before AllocateBuffers, whose Compose does nothing without it.
  content_ = NewContent();
  // A new window has nothing on it yet.
  RequestPaint(id_);
  // Create reports failure when no 32-bit presentation image could be made.
  return AllocateBuffers();
}

// The surface the window is painted into, at its device size. Its memory is
// touched at once: a fresh surface is backed by pages the system hands out
// on first use, and the first paint (which waits for the skin meanwhile
// anyway) should not pay for them.
cairo_surface_t* NativeWindow::NewContent() const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, deviceWidth_, deviceHeight_);
  if (unsigned char* data = cairo_image_surface_get_data(surface)) {
    // Zeroed as well as touched: the window starts fully transparent; mark_dirty tells cairo its
    // memory was written behind its back.
    std::memset(data, 0, static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * deviceHeight_);
    cairo_surface_mark_dirty(surface);
  }
  // With the display's scale as device scale, drawing in layout units lands on device pixels.
  cairo_surface_set_device_scale(surface, D().Scale(), D().Scale());
  return surface;
}

// The input context, made when the window first takes the keyboard.
void NativeWindow::EnsureInputContext() {
  // icTried_ makes the attempt only once, even when no input method or context could be had.
  if (ic_ || icTried_) return;
  icTried_ = true;
  Display& d = D();
  XIM im = d.InputMethod();
  if (im == nullptr) return;
  // Neither preedit nor status area is drawn by the client: composed text arrives only through
  // lookup.
  ic_ = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window_, XNFocusWindow,
                  window_, nullptr);
  long filter = 0;
  // XGetICValues returns null on success; only then are the events the input method needs added to
  // the window's selection.
  if (ic_ && XGetICValues(ic_, XNFilterEvents, &filter, nullptr) == nullptr)
    XSelectInput(d.X(), window_, kEventMask | filter);
}

std::intptr_t NativeWindow::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Synchronous: the procedure runs and its result comes back before Send returns.
  return proc_->WindowProc(id_, message, wParam, lParam);
}

void NativeWindow::Queue(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Deferred: the message is handed to QueueInputMessage instead of the procedure.
  QueueInputMessage({id_, message, wParam, lParam});
}

void NativeWindow::SetProperties(const WindowParams& params) {
  Display& d = D();
  ::Display* x = d.X();
  const Atoms& a = d.A();

  std::string cls = WideToUtf8(params.className);
  // The same string serves as instance and class name; cls must live until XSetClassHint returns.
  XClassHint hint{cls.data(), cls.data()};
  XSetClassHint(x, window_, &hint);
  SetTitle(params.title);

  // Both protocols are answered in OnClientMessage.
  Atom protocols[] = {a.wmDeleteWindow, a.netWmPing};
  XSetWMProtocols(x, window_, protocols, 2);
  // EWMH pairs _NET_WM_PID with WM_CLIENT_MACHINE, so the host name is set beside the process id.
  SetCardinals(window_, a.netWmPid, {static_cast<long>(getpid())});
  char host[256] = {};
  // size minus one on a zeroed buffer keeps a terminating NUL even when the name is truncated.
  if (gethostname(host, sizeof host - 1) == 0)
    XChangeProperty(x, window_, a.wmClientMachine, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));

  // No frame: the skin paints every pixel (flags: decorations; decorations: none).
  const long motif[5] = {2, 0, 0, 0, 0};
  // The Motif hints property has itself as its type.
  XChangeProperty(x, window_, a.motifWmHints, a.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);

  // An owned window is marked transient for its owner, typed as a dialog and requested modal.
  if (owner_) {
    XSetTransientForHint(x, window_, owner_->X());
    SetAtoms(window_, a.netWmWindowType, {a.netWmWindowTypeDialog});
    SetAtoms(window_, a.netWmState, {a.netWmStateModal});
  } else {
    SetAtoms(window_, a.netWmWindowType, {a.netWmWindowTypeNormal});
  }
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  // Input True asks the window manager to give the window keyboard focus.
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMHints(x, window_, &wm);
  SetNormalHints();
}

// A fixed size, and the position we place the window at ourselves.
void NativeWindow::SetNormalHints() {
  // Minimum equals maximum, so the window manager offers no resizing. Example: content 400x300
  // with margins of 20 on each side gives 440x340 at the content origin minus 20.
  XSizeHints* hints = XAllocSizeHints();
  const int w = deviceWidth_ + margins_.left + margins_.right;
  const int h = deviceHeight_ + margins_.top + margins_.bottom;
  hints->flags = PMinSize | PMaxSize | PPosition | USPosition | PWinGravity;
  hints->min_width = hints->max_width = w;
  hints->min_height = hints->max_height = h;
  hints->x = deviceX_ - margins_.left;
  hints->y = deviceY_ - margins_.top;
  // StaticGravity makes the position refer to the window itself, not the frame a window manager
  // puts around it.
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(D().X(), window_, hints);
  XFree(hints);
}

void NativeWindow::SetTitle(std::wstring_view title) {
  const std::string utf8 = WideToUtf8(title);
  // WM_NAME for older window managers; _NET_WM_NAME and _NET_WM_ICON_NAME carry the same text as
  // UTF-8.
  XStoreName(D().X(), window_, utf8.c_str());
  SetUtf8(window_, D().A().netWmName, utf8);
  SetUtf8(window_, D().A().netWmIconName, utf8);
}

// _NET_WM_ICON holds width, height and then the pixels, one long each, for every icon in turn. An
// icon whose pixel count differs from width times height is skipped, and with none left the
// property is deleted.
void NativeWindow::SetIcons(std::span<const IconPixels> icons) {
  std::vector<long> data;
  for (const IconPixels& icon : icons) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
      continue;
    data.push_back(icon.width);
    data.push_back(icon.height);
    for (std::uint32_t p : icon.argb) data.push_back(static_cast<long>(p));
  }
  if (data.empty()) {
    XDeleteProperty(D().X(), window_, D().A().netWmIcon);
  } else {
    SetCardinals(window_, D().A().netWmIcon, data);
  }
}

void NativeWindow::SetPointerShape(PointerShape shape) {
  // The shape is cached so repeated requests cost no server round.
  if (shape == cursor_) return;
  cursor_ = shape;
  XDefineCursor(D().X(), window_, D().CursorFor(shape));
  XFlush(D().X());
}

// ---- Geometry ----

Rect NativeWindow::Bounds() const {
  const Display& d = D();
  // Only the origin is converted; width_ and height_ are kept in layout units, so the size
  // survives without rounding loss.
  const int left = d.ToUnits(deviceX_), top = d.ToUnits(deviceY_);
  return {left, top, left + width_, top + height_};
}

void NativeWindow::PlaceX() {
  // The X window's origin lies the margins before the content's origin.
  XMoveWindow(D().X(), window_, deviceX_ - margins_.left, deviceY_ - margins_.top);
  SetNormalHints();
}

void NativeWindow::Move(int left, int top) {
  const int dx = D().ToDevice(left), dy = D().ToDevice(top);
  if (dx == deviceX_ && dy == deviceY_) return;
  deviceX_ = dx;
  deviceY_ = dy;
  // A window manager may place a window by its own rules when it first maps it.
  placeOnMap_ = !mapped_;
  PlaceX();
  XFlush(D().X());
}

void NativeWindow::Resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // Sizes are clamped to one unit; an unchanged size changes nothing and sends no WM_SIZE.
  if (width == width_ && height == height_) return;
  Display& d = D();
  width_ = width;
  height_ = height;
  deviceWidth_ = std::max(1, d.ToDevice(width));
  deviceHeight_ = std::max(1, d.ToDevice(height));
  cairo_surface_destroy(content_);
  // The new content is empty; the procedure repaints after WM_SIZE.
  content_ = NewContent();
  // Margins depend on the device size, so they are recomputed before the X window is resized.
  margins_ = WantedMargins();
  XResizeWindow(d.X(), window_, static_cast<unsigned>(deviceWidth_ + margins_.left + margins_.right),
                static_cast<unsigned>(deviceHeight_ + margins_.top + margins_.bottom));
  PlaceX();
  UpdateFrameExtents();
  FreeBuffers();
  AllocateBuffers();
  ApplyShapes();
  XFlush(d.X());
  // Sent last, after buffers and shapes match the new size; a maximized window reports
  // SIZE_MAXIMIZED.
  Send(WM_SIZE, zoomed_ ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeLParam(width_, height_));
}

// ---- Shadow margin ----

NativeWindow::Margins NativeWindow::WantedMargins() const {
  // Example: 400x300 content, a 440x340 shadow at offset -20,-10 gives margins left 20, top 10,
  // right 20, bottom 30; without compositing or shadow all are zero.
  if (!D().Compositing() || shadow_ == nullptr) return {};
  const int w = cairo_image_surface_get_width(shadow_), h = cairo_image_surface_get_height(shadow_);
  return {std::max(0, -shadowX_), std::max(0, -shadowY_), std::max(0, shadowX_ + w - deviceWidth_),
          std::max(0, shadowY_ + h - deviceHeight_)};
}

// _GTK_FRAME_EXTENTS tells window managers that understand it where the
// visible window lies inside the margin.
void NativeWindow::UpdateFrameExtents() {
  const Margins& m = margins_;
  if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0) {
    XDeleteProperty(D().X(), window_, D().A().gtkFrameExtents);
  } else {
    // The order left, right, top, bottom is that of _GTK_FRAME_EXTENTS, not of Margins.
    SetCardinals(window_, D().A().gtkFrameExtents, {m.left, m.right, m.top, m.bottom});
  }
}

void NativeWindow::ApplyMargins() {
  const Margins wanted = WantedMargins();
  const bool changed = wanted.left != margins_.left || wanted.top != margins_.top || wanted.right != margins_.right ||
                       wanted.bottom != margins_.bottom;
  // Only a change of margins rebuilds the window's size, place, extents, buffers and shapes.
  if (changed) {
    margins_ = wanted;
    XResizeWindow(D().X(), window_, static_cast<unsigned>(deviceWidth_ + margins_.left + margins_.right),
                  static_cast<unsigned>(deviceHeight_ + margins_.top + margins_.bottom));
    PlaceX();
    UpdateFrameExtents();
    FreeBuffers();
    AllocateBuffers();
    ApplyShapes();
  }
  // Always repainted, since the shadow may have changed even when margins did not.
  PutAll();
}

void NativeWindow::SetShadow(cairo_surface_t* image, int dx, int dy) {
  if (shadow_) cairo_surface_destroy(shadow_);
  // The window keeps its own reference; a null image removes the shadow.
  shadow_ = image ? cairo_surface_reference(image) : nullptr;
  shadowX_ = dx;
  shadowY_ = dy;
  ApplyMargins();
}

void NativeWindow::CompositingChanged() {
  // Margins depend on compositing, so they are worked out again before the procedure hears of the
  // change (wParam 1 on, 0 off).
  ApplyMargins();
  Queue(WM_DWMCOMPOSITIONCHANGED, D().Compositing() ? 1 : 0);
}

// Without a margin the X shape cuts the window to its region; with one the
// region is drawn transparent and only the input is limited to it.
void NativeWindow::ApplyShapes() {
  if (!D().HasShape()) return;
  ::Display* x = D().X();
  // Three cases: no margin with a region cuts the window to the region; a margin limits only input
  // to the region (or to the content rectangle when no region is set); no margin and no region
  // resets both shapes to the whole window.
  const bool margin = margins_.left || margins_.top || margins_.right || margins_.bottom;
  std::vector<XRectangle> inside = RegionRectangles(region_, margins_.left, margins_.top);
  if (region_.empty())
    inside = {{static_cast<short>(margins_.left), static_cast<short>(margins_.top),
               static_cast<unsigned short>(deviceWidth_), static_cast<unsigned short>(deviceHeight_)}};
  if (!margin && !region_.empty()) {
    XShapeCombineRectangles(x, window_, ShapeBounding, 0, 0, inside.data(), static_cast<int>(inside.size()), ShapeSet,
                            Unsorted);
  } else {
    // A None mask removes the bounding shape, so the whole window shows.
    XShapeCombineMask(x, window_, ShapeBounding, 0, 0, None, ShapeSet);
  }
  if (margin) {
    XShapeCombineRectangles(x, window_, ShapeInput, 0, 0, inside.data(), static_cast<int>(inside.size()), ShapeSet,
                            Unsorted);
  } else {
    XShapeCombineMask(x, window_, ShapeInput, 0, 0, None, ShapeSet);
  }
}

void NativeWindow::SetRegion(std::vector<RowSpan> rows) {
  // An empty vector means no region: the whole content rectangle.
  region_ = std::move(rows);
  ApplyShapes();
  // With a margin the region is a clip in Compose, so the picture must be composed and sent again.
  if (margins_.left || margins_.top || margins_.right || margins_.bottom) PutAll();
  XFlush(D().X());
}

// ---- Presentation ----

// The buffer X reads from: shared memory where the server offers it, else
// plain memory sent with XPutImage. Its 32-bit pixels are the X visual's.
bool NativeWindow::AllocateBuffers() {
  Display& d = D();
  ::Display* x = d.X();
  // The buffer covers the whole X window, margins included.
  const int w = deviceWidth_ + margins_.left + margins_.right;
  const int h = deviceHeight_ + margins_.top + margins_.bottom;
  usingShm_ = false;
  if (d.HasShm()) {
    image_ = XShmCreateImage(x, d.WindowVisual(), static_cast<unsigned>(d.WindowDepth()), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (image_ && image_->bits_per_pixel == 32) {
      // Sized by the image's row stride times its rows.
      shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * h, IPC_CREAT | 0600);
      if (shm_.shmid >= 0) {
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        // A failed attach is reported as an asynchronous error, so errors are trapped around it
        // and checked after.
        d.TrapErrors();
        const bool attached = XShmAttach(x, &shm_) && !d.UntrapErrors();
        // Marked for removal at once: the segment goes away by itself once both sides have
        // detached.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (attached) {
          usingShm_ = true;
        } else {
          shmdt(shm_.shmaddr);
        }
      }
    }
    // The data pointer is cleared so XDestroyImage does not free memory the image does not own.
    if (!usingShm_ && image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
      image_ = nullptr;
    }
  }
  if (usingShm_) {
    // The cairo surface wraps the very bytes X reads, so Compose writes straight into the shared
    // segment.
    presented_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image_->data),
                                                     CAIRO_FORMAT_ARGB32, w, h, image_->bytes_per_line);
  } else {
    // Here cairo owns the memory and the XImage only borrows it; FreeBuffers clears the image's
    // pointer before destroying it.
    presented_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    image_ = XCreateImage(x, d.WindowVisual(), static_cast<unsigned>(d.WindowDepth()), ZPixmap, 0,
                          reinterpret_cast<char*>(cairo_image_surface_get_data(presented_)),
                          static_cast<unsigned>(w), static_cast<unsigned>(h), 32,
                          cairo_image_surface_get_stride(presented_));
  }
  // Only a 32-bit image matches the ARGB32 pixels cairo writes; the full buffer is then composed.
  if (image_ == nullptr || image_->bits_per_pixel != 32) return false;
  Compose(0, 0, w, h);
  return true;
}

void NativeWindow::FreeBuffers() {
  if (presented_) {
    cairo_surface_destroy(presented_);
    presented_ = nullptr;
  }
  if (image_) {
    if (usingShm_) {
      // The XSync makes sure the server has detached before the segment leaves this process's
      // address space.
      XShmDetach(D().X(), &shm_);
      XSync(D().X(), False);
      shmdt(shm_.shmaddr);
    }
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  usingShm_ = false;
}

void NativeWindow::Compose(int x, int y, int width, int height) {
  // Nothing is composed before both surfaces exist, as in Create before AllocateBuffers.
  if (presented_ == nullptr || content_ == nullptr) return;
  const bool margin = margins_.left || margins_.top || margins_.right || margins_.bottom;
  // Flushing puts any pending cairo drawing into the content's memory before it is read.
  cairo_surface_flush(content_);
  // The content's pixels, one to one (the drawing surface has the display's scale).
  cairo_surface_t* pixels = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(content_), CAIRO_FORMAT_ARGB32, deviceWidth_, deviceHeight_,
      cairo_image_surface_get_stride(content_));
  cairo_t* cr = cairo_create(presented_);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  // With a margin the area is cleared, the shadow is laid OVER it and the content is clipped to
  // the region; without one the content replaces the pixels, alpha included, through SOURCE.
  if (margin) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (shadow_) {
      cairo_set_source_surface(cr, shadow_, margins_.left + shadowX_, margins_.top + shadowY_);
      cairo_paint(cr);
    }
    if (!region_.empty()) {
      for (const XRectangle& r : RegionRectangles(region_, margins_.left, margins_.top))
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      cairo_clip(cr);
    }
  } else {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  }
  // The unscaled alias lets the offsets be device pixels, matching the presentation buffer.
  cairo_set_source_surface(cr, pixels, margins_.left, margins_.top);
  cairo_rectangle(cr, margins_.left, margins_.top, deviceWidth_, deviceHeight_);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(pixels);
  cairo_surface_flush(presented_);
}

void NativeWindow::Put(int x, int y, int width, int height) {
  // Put coordinates are in the X window, margins included. Example: 440 wide image, x 430 and
  // width 30 become width 10.
  if (!mapped_ || image_ == nullptr) return;
  const int w = image_->width, h = image_->height;
  x = std::clamp(x, 0, w);
  y = std::clamp(y, 0, h);
  width = std::min(width, w - x);
  height = std::min(height, h - y);
  if (width <= 0 || height <= 0) return;
  if (usingShm_) {
    XShmPutImage(D().X(), window_, gc_, image_, x, y, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
  } else {
    XPutImage(D().X(), window_, gc_, image_, x, y, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  }
}

void NativeWindow::PutAll() {
  // Nothing exists to present before AllocateBuffers succeeded.
  if (image_ == nullptr) return;
  Compose(0, 0, image_->width, image_->height);
  Put(0, 0, image_->width, image_->height);
  // The server reads shared memory later; it must be done before we draw again.
  if (usingShm_) XSync(D().X(), False);
}

void NativeWindow::Present(std::span<const Rect> rects) {
  // Rects are in layout units and grow outward to whole device pixels: at scale 1.5, left 3 and
  // right 7 become 4 and 11.
  const double s = D().Scale();
  bool put = false;
  for (const Rect& r : rects) {
    const int left = std::max(0, static_cast<int>(std::floor(r.left * s)));
    const int top = std::max(0, static_cast<int>(std::floor(r.top * s)));
    const int right = std::min(deviceWidth_, static_cast<int>(std::ceil(r.right * s)));
    const int bottom = std::min(deviceHeight_, static_cast<int>(std::ceil(r.bottom * s)));
    if (right <= left || bottom <= top) continue;
    Compose(left + margins_.left, top + margins_.top, right - left, bottom - top);
    Put(left + margins_.left, top + margins_.top, right - left, bottom - top);
    put = true;
  }
  // Without anything sent there is nothing to sync and the first picture has not been shown.
  if (!put) return;
  if (usingShm_) {
    XSync(D().X(), False);
  } else {
    XFlush(D().X());
  }
  shownOnce_ = true;
  // The keyboard came before the first picture: its input context now.
  if (D().Focused() == this && ic_ == nullptr) {
    EnsureInputContext();
    if (ic_) XSetICFocus(ic_);
  }
}

// Exposures are only collected here; FlushExposes sends them all together.
void NativeWindow::OnExpose(int x, int y, int width, int height) {
  exposed_.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                      static_cast<unsigned short>(height)});
}

// An exposed part is copied again from what was presented: nothing is repainted.
void NativeWindow::FlushExposes() {
  if (exposed_.empty()) return;
  for (const XRectangle& r : exposed_) Put(r.x, r.y, r.width, r.height);
  exposed_.clear();
  // As in PutAll, the server must have read the shared memory before it is drawn into again.
  if (usingShm_) XSync(D().X(), False);
}

// ---- State ----

bool NativeWindow::Show(ShowCommand command) {
  ::Display* x = D().X();
  // Hide returns false when already hidden; Show and ShowNoActivate return the previous
  // visibility; Minimize needs a window manager; Maximize and Restore return true.
  switch (command) {
    case ShowCommand::Hide:
      if (!visible_) return false;
      visible_ = false;
      XWithdrawWindow(x, window_, D().Screen());
      XFlush(x);
      Send(WM_SHOWWINDOW, 0);
      return true;
    case ShowCommand::Show:
    case ShowCommand::ShowNoActivate: {
      const bool was = visible_;
      if (!visible_) {
        visible_ = true;
        Send(WM_SHOWWINDOW, 1);
      }
      // The first frame is ready before the window appears.
      if (IsPaintRequested(id_)) {
        CancelPaint(id_);
        Send(WM_PAINT);
      }
      // Activation waits for the map unless the window is already mapped.
      activateOnMap_ = command == ShowCommand::Show;
      if (mapped_ && activateOnMap_) {
        activateOnMap_ = false;
        Activate();
      }
      XMapWindow(x, window_);
      XFlush(x);
      return was;
    }
    case ShowCommand::Minimize:
      if (!visible_ || iconic_ || !D().HasWindowManager()) return false;
      XIconifyWindow(x, window_, D().Screen());
      XFlush(x);
      return true;
    case ShowCommand::Maximize: {
      // The unmaximized bounds are saved once; zoomed_ is set before Resize so WM_SIZE reports
      // SIZE_MAXIMIZED.
      if (zoomed_) return true;
      restoreBounds_ = Bounds();
      const Rect area = GetMonitorWorkArea(restoreBounds_);
      zoomed_ = true;
      Move(area.left, area.top);
      Resize(area.Width(), area.Height());
      return true;
    }
    case ShowCommand::Restore:
      if (iconic_) {
        activateOnMap_ = true;
        XMapWindow(x, window_);
        XFlush(x);
      }
      // zoomed_ is cleared before Resize so its WM_SIZE reports SIZE_RESTORED.
      if (zoomed_) {
        zoomed_ = false;
        Move(restoreBounds_.left, restoreBounds_.top);
        Resize(restoreBounds_.Width(), restoreBounds_.Height());
      }
      return true;
  }
  return false;
}

void NativeWindow::SetEnabled(bool enabled) {
  // A disabled window drops pointer, key and close input; see OnButton, OnMotion, OnCrossing,
  // OnKey and OnClientMessage.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Send(WM_ENABLE, enabled ? 1 : 0);
}

// With a window manager the request goes through it (it may refuse); without
// one the window takes the focus itself.
void NativeWindow::Activate() {
  Display& d = D();
  ::Display* x = d.X();
  if (!mapped_) {
    // An unmapped window is activated by OnMapped.
    activateOnMap_ = true;
    return;
  }
  if (d.HasWindowManager() && d.WmSupports(d.A().netActiveWindow)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = d.A().netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = kSourceApplication;
    // The request carries the last known event time and the currently focused window, or 0 when
    // none.
    e.xclient.data.l[1] = static_cast<long>(d.LastTime());
    e.xclient.data.l[2] = d.Focused() ? static_cast<long>(d.Focused()->X()) : 0;
    XSendEvent(x, d.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    XRaiseWindow(x, window_);
    XSetInputFocus(x, window_, RevertToParent, CurrentTime);
  }
  XFlush(x);
}

void NativeWindow::Focus() {
  if (!mapped_) {
    activateOnMap_ = true;
    return;
  }
  // XSetInputFocus fails with BadMatch on a window that is not viewable, so the error is trapped
  // instead of reaching the error handler.
  D().TrapErrors();
  XSetInputFocus(D().X(), window_, RevertToParent, CurrentTime);
  D().UntrapErrors();
}

// ---- Events ----

void NativeWindow::OnConfigure() {
  // Before the window is shown the position we asked for counts: a window
  // manager reparenting it reports passing positions meanwhile.
  if (!mapped_) return;
  Display& d = D();
  int rootX = 0, rootY = 0;
  ::Window child;
  // The window may be reparented into a frame, so its origin is asked for in root coordinates;
  // adding the margins gives the content's origin.
  XTranslateCoordinates(d.X(), window_, d.Root(), 0, 0, &rootX, &rootY, &child);
  const int newX = rootX + margins_.left, newY = rootY + margins_.top;
  if (newX == deviceX_ && newY == deviceY_) return;
  deviceX_ = newX;
  deviceY_ = newY;
  // WM_MOVE carries the new origin in layout units.
  Queue(WM_MOVE, 0, MakeLParam(d.ToUnits(deviceX_), d.ToUnits(deviceY_)));
}

void NativeWindow::OnMapped(bool mapped) {
  mapped_ = mapped;
  if (!mapped) return;
  // A window manager may have ignored the requested place; it is noted by OnConfigure and then the
  // window is moved back.
  if (placeOnMap_) {
    placeOnMap_ = false;
    const int x = deviceX_, y = deviceY_;
    OnConfigure();
    if (x != deviceX_ || y != deviceY_) {
      deviceX_ = x;
      deviceY_ = y;
      PlaceX();
    }
  } else {
    OnConfigure();
  }
  // Leaving the iconic state tells the procedure the window is restored at its size.
  if (iconic_) {
    iconic_ = false;
    Queue(WM_SIZE, SIZE_RESTORED, MakeLParam(width_, height_));
  }
  if (activateOnMap_) {
    activateOnMap_ = false;
    Activate();
  }
}

void NativeWindow::OnStateProperty() {
  Display& d = D();
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long state = 0;
  // WM_STATE's first long is the state; a missing or empty property leaves state 0, which changes
  // nothing.
  if (XGetWindowProperty(d.X(), window_, d.A().wmState, 0, 2, False, d.A().wmState, &type, &format, &count, &after,
                         &data) == Success &&
      data && count >= 1)
    state = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  if (state == IconicState && !iconic_) {
    iconic_ = true;
    // A minimized window reports zero size.
    Queue(WM_SIZE, SIZE_MINIMIZED, 0);
  } else if (state == NormalState && iconic_) {
    iconic_ = false;
    Queue(WM_SIZE, SIZE_RESTORED, MakeLParam(width_, height_));
  }
}

void NativeWindow::OnFocus(bool in) {
  Display& d = D();
  if (in) {
    // Repeated focus events are ignored, so each activation is reported once.
    if (d.Focused() == this) return;
    d.SetFocused(this);
    // Opening the input method reads the locale's compose table: not
    // before the window has shown its first picture.
    if (shownOnce_) EnsureInputContext();
    if (ic_) XSetICFocus(ic_);
    Queue(WM_ACTIVATE, WA_ACTIVE);
    Queue(WM_SETFOCUS);
  } else {
    if (d.Focused() != this) return;
    d.SetFocused(nullptr);
    if (ic_) XUnsetICFocus(ic_);
    Queue(WM_ACTIVATE, WA_INACTIVE);
    Queue(WM_KILLFOCUS);
  }
}

bool NativeWindow::InContent(int x, int y) const {
  // x and y are X window coordinates; the margins lie outside the content.
  return x >= margins_.left && y >= margins_.top && x < margins_.left + deviceWidth_ &&
         y < margins_.top + deviceHeight_;
}

std::intptr_t NativeWindow::ClientPoint(int x, int y) const {
  const double s = D().Scale();
  // Device pixels relative to the content origin, turned into layout units with the display's
  // scale.
  return MakeLParam(ToLayoutUnit(x - margins_.left, s), ToLayoutUnit(y - margins_.top, s));
}

void NativeWindow::OnButton(const XButtonEvent& event, bool press) {
  // During a self-run move only the first button's release counts; it ends the grab and the move.
  if (moving_) {
    if (!press && event.button == Button1) {
      moving_ = false;
      XUngrabPointer(D().X(), event.time);
      Queue(WM_EXITSIZEMOVE);
    }
    return;
  }
  if (!enabled_) {
    // A click on a window that a dialog disabled brings the dialog forward.
    if (press) {
      // The first visible, enabled window this one owns is activated instead.
      for (NativeWindow* w : D().Windows()) {
        if (w->Owner() == this && w->Visible() && w->Enabled()) {
          w->Activate();
          break;
        }
      }
    }
    return;
  }
  const unsigned modifiers = ModifiersFromState(event.state);
  const std::intptr_t point = ClientPoint(event.x, event.y);
  if (event.button == Button1) {
    if (press) {
      // Presses in the shadow margin are ignored; releases are passed on wherever they happen.
      if (!InContent(event.x, event.y)) return;
      // The hit test is synchronous so a caption press can start a move before any button message
      // is queued.
      if (Send(WM_NCHITTEST, 0, point) == HTCAPTION) {
        BeginMove(event.x_root, event.y_root);
        return;
      }
      Queue(WM_LBUTTONDOWN, modifiers, point);
    } else {
      Queue(WM_LBUTTONUP, modifiers, point);
    }
  } else if (press && (event.button == Button4 || event.button == Button5)) {
    // Buttons 4 and 5 are wheel notches; the signed delta goes in the high word: -120 becomes
    // 0xFF88 shifted 16, with the modifiers in the low bits.
    const int delta = event.button == Button4 ? 120 : -120;
    Queue(WM_MOUSEWHEEL, (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16) | modifiers, point);
  }
}

// The window manager moves the window where it offers to; without one the
// window follows the pointer itself until the button is released.
void NativeWindow::BeginMove(int rootX, int rootY) {
  Display& d = D();
  ::Display* x = d.X();
  if (d.HasWindowManager() && d.WmSupports(d.A().netWmMoveResize)) {
    // The implicit grab from the button press is released so the window manager can take the
    // pointer.
    XUngrabPointer(x, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = d.A().netWmMoveResize;
    e.xclient.format = 32;
    e.xclient.data.l[0] = rootX;
    e.xclient.data.l[1] = rootY;
    e.xclient.data.l[2] = kMoveResizeMove;
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = kSourceApplication;
    XSendEvent(x, d.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(x);
    return;
  }
  moving_ = true;
  // The pointer's distance from the content origin, kept for OnMotion.
  moveOffsetX_ = rootX - deviceX_;
  moveOffsetY_ = rootY - deviceY_;
  XGrabPointer(x, window_, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
               d.LastTime());
  // The move is reported only on this path; a window manager's move reports positions through
  // OnConfigure.
  Queue(WM_ENTERSIZEMOVE);
}

void NativeWindow::OnMotion(int x, int y, int rootX, int rootY) {
  if (moving_) {
    // The position is taken over when the server reports the move.
    XMoveWindow(D().X(), window_, rootX - moveOffsetX_ - margins_.left, rootY - moveOffsetY_ - margins_.top);
    return;
  }
  if (!enabled_) return;
  Queue(WM_MOUSEMOVE, D().Modifiers(), ClientPoint(x, y));
}

void NativeWindow::OnCrossing(const XCrossingEvent& event, bool enter) {
  // Grab-caused crossings, moves into child windows and crossings during a move are ignored.
  if (event.mode != NotifyNormal || event.detail == NotifyInferior || moving_) return;
  pointerInside_ = enter;
  if (enter) {
    if (enabled_) Queue(WM_MOUSEMOVE, ModifiersFromState(event.state), ClientPoint(event.x, event.y));
  } else {
    Queue(WM_MOUSELEAVE);
  }
}

void NativeWindow::OnKey(XKeyEvent& event, bool press) {
  if (!enabled_) return;
  // A key may come before focus set up an input context, so one is tried here.
  if (ic_ == nullptr) {
    EnsureInputContext();
    if (ic_ && D().Focused() == this) XSetICFocus(ic_);
  }
  const unsigned modifiers = ModifiersFromState(event.state);
  // The virtual key comes from the key's first symbol, so Ctrl+A is 'A' on any layout.
  unsigned vk = VirtualKeyFromKeysym(XLookupKeysym(&event, 0));
  if (!press) {
    if (vk) Queue(WM_KEYUP, vk, modifiers);
    return;
  }
  // 64 bytes first; on overflow the lookup is repeated with the length it asked for plus one.
  std::string text(64, '\0');
  KeySym keysym = NoSymbol;
  bool haveText = false;
  if (ic_) {
    Status status = 0;
    int n = Xutf8LookupString(ic_, &event, text.data(), static_cast<int>(text.size()), &keysym, &status);
    if (status == XBufferOverflow) {
      text.assign(static_cast<std::size_t>(n) + 1, '\0');
      n = Xutf8LookupString(ic_, &event, text.data(), static_cast<int>(text.size()), &keysym, &status);
    }
    // Only XLookupChars and XLookupBoth deliver text; other results keep the key message but no
    // characters.
    haveText = status == XLookupChars || status == XLookupBoth;
    text.resize(haveText ? static_cast<std::size_t>(std::max(n, 0)) : 0);
  } else {
    const int n = XLookupString(&event, text.data(), static_cast<int>(text.size()), &keysym, nullptr);
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    // Latin-1 without an input method.
    std::wstring latin(text.begin(), text.end());
    // Each byte is taken as its Latin-1 code point before conversion to UTF-8.
    for (wchar_t& c : latin) c = static_cast<unsigned char>(c);
    text = WideToUtf8(latin);
    haveText = !text.empty();
  }
  // Keys without a first-level virtual key fall back to the symbol the lookup returned.
  if (vk == 0 && keysym != NoSymbol) vk = VirtualKeyFromKeysym(keysym);
  if (vk) Queue(WM_KEYDOWN, vk, modifiers);
  if (haveText)
    for (wchar_t c : Utf8ToWide(text)) Queue(WM_CHAR, static_cast<std::uintptr_t>(c), modifiers);
}

void NativeWindow::OnClientMessage(const XClientMessageEvent& event) {
  Display& d = D();
  // Only WM_PROTOCOLS messages are handled; anything else is dropped.
  if (event.message_type != d.A().wmProtocols) return;
  const Atom protocol = static_cast<Atom>(event.data.l[0]);
  if (protocol == d.A().wmDeleteWindow) {
    // Like the system close command: a close request with result code 0.
    if (enabled_) Queue(WM_CLOSE, 0, 0);
  } else if (protocol == d.A().netWmPing) {
    XEvent reply{};
    reply.xclient = event;
    // A ping is answered by sending the same message back to the root window with the window field
    // set to the root.
    reply.xclient.window = d.Root();
    XSendEvent(d.X(), d.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
    XFlush(d.X());
  }
}

}  // namespace Platform::X11
