/*
 * Drives the installer's main window on an X display by comparing grabs of the screen with
 * off-screen renders of the same layout. The constructor paints every page and records where each
 * named control first shows. For each page it also picks the points whose colour differs from
 * every other page, and CurrentPage matches those points in a grab. Locate refreshes the visible
 * origin before each grab, click or pointer move, and all positions are device pixels counted from
 * that origin.
 */
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <tuple>

#include "platform/Resources.h"
#include "platform/UiScale.h"
#include "tools/skin-render/SkinRenderer.h"
#include "ui/framework/SkinResources.h"
// X's headers last: they define macros (CursorShape, None ...) that clash with names above.
#include "tests/support/SurfaceShot.h"
#include "tools/installer-driver/InstallerScreen.h"

namespace InstallerDriver {
namespace {

using TestSupport::Screenshot;

constexpr wchar_t kLayout[] = L"MainWnd.xml";
constexpr int kSignatureStep = 3;
constexpr std::size_t kMaxSignature = 600;

// The controls whose look changes while a page shows.
constexpr const wchar_t* kDynamicControls[] = {L"progressAnLb", L"progressLb", L"installPrg", L"installDirEdit"};
constexpr const wchar_t* kNamedControls[] = {L"defaultInstallBtn", L"customeBtn", L"backBtn", L"installDirEdit",
                                             L"chDirBtn", L"createDSCb", L"createQSCb", L"customeInstallBtn",
                                             L"progressAnLb", L"progressLb", L"installPrg", L"openProduceBtn",
                                             L"minbtn", L"closebtn"};

// What the window shows on each page besides the page itself.
constexpr const wchar_t* kBackgrounds[] = {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg2.png",
                                           L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg4.png"};

// Points the process-wide skin resources at the skin this program carries, on every call, before
// handing them to a renderer.
SkinUI::CSkinResources& Skin() {
  SkinUI::CSkinResources& process = SkinUI::CSkinResources::Process();
  process.SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  return process;
}

// Compares the low three bytes of two pixels, each allowed to differ by at most 2, and ignores the
// top byte: 0x102030 and 0x121f31 are near, while 0x102030 and 0x132030 are not.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

}  // namespace

// Page 2 keeps whichever title tab was selected before; page 3 selects title tab 2, and pages 0
// and 1 select tab 1. kBackgrounds is indexed by page, so page must lie in 0..3.
void InstallerScreen::ShowPage(int page, const Setter& set) {
  set(L"mainTabLt", L"selectedid", std::to_wstring(page));
  set(L"winCtn", L"bkimage", kBackgrounds[page]);
  if (page != 2) set(L"titleTabLt", L"selectedid", page == 3 ? L"2" : L"1");
  set(L"backBtn", L"visible", page == 1 ? L"true" : L"false");
  set(L"titleGrpCtn", L"visible", page == 2 ? L"false" : L"true");
}

// The edges on the device pixels the window paints them at.
InstallerScreen::Rect InstallerScreen::Device(const SkinUI::Rect& rc, double scale) {
  return {Platform::ToDevicePixels(rc.left, scale), Platform::ToDevicePixels(rc.top, scale),
          Platform::ToDevicePixels(rc.right, scale), Platform::ToDevicePixels(rc.bottom, scale)};
}

InstallerScreen::InstallerScreen(TestSupport::TestDisplay& display, Waiter waiter, double scale)
    : display_(display), wait_(std::move(waiter)), scale_(scale) {
  if (!wait_) {
    wait_ = [](const std::function<bool()>& condition, std::chrono::milliseconds limit) {
      return TestSupport::WaitUntil(condition, limit);
    };
  }
  // A fresh renderer per page, so no page inherits the attribute settings of the page rendered
  // before it.
  for (int page = 0; page < kPageCount; ++page) {
    SkinRender::CSkinRenderer r(Skin());
    r.SetScale(scale_);
    r.Build(kLayout);
    ShowPage(page, [&r](const wchar_t* name, const wchar_t* attribute, const std::wstring& value) {
      r.Set(name, attribute, value);
    });
    // The bar painted at 0 and at 100 is the reference ProgressFill compares against; setting it
    // back to 0 keeps the stored page 2 render empty.
    if (page == 2) {
      r.Set(L"installPrg", L"value", L"0");
      emptyBar_ = TestSupport::ShotOf(r.Paint());
      r.Set(L"installPrg", L"value", L"100");
      fullBar_ = TestSupport::ShotOf(r.Paint());
      r.Set(L"installPrg", L"value", L"0");
    }
    pages_.push_back(TestSupport::ShotOf(r.Paint()));
    // Each control where it first shows.
    for (const wchar_t* name : kNamedControls) {
      const SkinUI::CControlUI* c = r.Manager().FindControl(name);
      // A control is skipped when it is missing, hidden on this page, or already recorded from an
      // earlier page (its right edge is then positive), so it keeps the position where it first
      // shows.
      if (c == nullptr || !c->IsVisibleInTree() || ControlRect(name).right > 0) continue;
      controls_.push_back({name, Device(c->GetPos(), scale_)});
    }
  }
  width_ = pages_[0].width;
  height_ = pages_[0].height;

  std::vector<Rect> dynamic;
  for (const wchar_t* name : kDynamicControls) dynamic.push_back(ControlRect(name));
  for (int page = 0; page < kPageCount; ++page) {
    std::vector<std::pair<int, int>> points;
    // Samples every kSignatureStep pixels, 2 in from the edges. Points within 4 pixels of a
    // dynamic control are skipped, because that control's look changes while the page shows.
    for (int y = 2; y < height_ - 2; y += kSignatureStep) {
      for (int x = 2; x < width_ - 2; x += kSignatureStep) {
        const bool moving = std::any_of(dynamic.begin(), dynamic.end(), [&](const Rect& r) {
          return x >= r.left - 4 && x < r.right + 4 && y >= r.top - 4 && y < r.bottom + 4;
        });
        if (moving) continue;
        bool distinct = true;
        for (int other = 0; other < kPageCount && distinct; ++other)
          distinct = other == page || !Near(pages_[page].At(x, y), pages_[other].At(x, y));
        if (distinct) points.push_back({x, y});
      }
    }
    // Spread over the page, at most kMaxSignature of them.
    std::vector<std::pair<int, int>> kept;
    // Integer division sets the step: 1300 points give stride 2 and 650 kept, while 1100 points
    // give stride 1 and all 1100 kept.
    const std::size_t stride = std::max<std::size_t>(1, points.size() / kMaxSignature);
    for (std::size_t i = 0; i < points.size(); i += stride) kept.push_back(points[i]);
    signatures_.push_back(std::move(kept));
  }
}

InstallerScreen::Rect InstallerScreen::ControlRect(const std::wstring& control) const {
  for (const auto& [name, rc] : controls_)
    if (name == control) return rc;
  return {};
}

// _GTK_FRAME_EXTENTS lists left, right, top and bottom; adding the left and top entries moves past
// a client-side shadow margin to the visible corner.
std::pair<int, int> InstallerScreen::VisibleOrigin(Window window) {
  const auto [x, y] = display_.RootPosition(window);
  // A shadow margin around the visible window, where there is one.
  const std::vector<long> extents = display_.Property(window, "_GTK_FRAME_EXTENTS", XA_CARDINAL);
  return {x + (extents.size() == 4 ? static_cast<int>(extents[0]) : 0),
          y + (extents.size() == 4 ? static_cast<int>(extents[2]) : 0)};
}

void InstallerScreen::Locate() { std::tie(originX_, originY_) = VisibleOrigin(window_); }

// Succeeds once a viewable MainWnd window whose _NET_WM_PID equals pid exists and CurrentPage
// recognises a page in it, so a mapped but not yet painted window keeps the wait going.
bool InstallerScreen::WaitForWindow(pid_t pid, std::chrono::milliseconds limit) {
  return wait_(
      [&] {
        const Window w = display_.FindWindowByClass("MainWnd");
        if (w == 0) return false;
        const std::vector<long> owner = display_.Property(w, "_NET_WM_PID", XA_CARDINAL);
        XWindowAttributes a{};
        if (owner.size() != 1 || owner[0] != pid || !XGetWindowAttributes(display_.X(), w, &a) ||
            a.map_state != IsViewable)
          return false;
        window_ = w;
        Locate();
        return CurrentPage() >= 0;
      },
      limit);
}

Screenshot InstallerScreen::Capture() {
  Locate();
  return display_.Grab(originX_, originY_, width_, height_);
}

int InstallerScreen::CurrentPage() {
  if (window_ == 0) return -1;
  const Screenshot shot = Capture();
  if (shot.width != width_) return -1;
  // Pages are tried in order and the first match wins; a page without signature points is never
  // reported.
  for (int page = 0; page < kPageCount; ++page) {
    const auto& points = signatures_[page];
    if (points.empty()) continue;
    // At least 90% of the points must be Near their render: with 600 points, 540 must match.
    std::size_t matching = 0;
    for (const auto& [x, y] : points) matching += Near(shot.At(x, y), pages_[page].At(x, y)) ? 1 : 0;
    // A control under the pointer may look hot.
    if (matching * 10 >= points.size() * 9) return page;
  }
  return -1;
}

bool InstallerScreen::WaitForPage(int page, std::chrono::milliseconds limit) {
  return wait_([&] { return CurrentPage() == page; }, limit);
}

bool InstallerScreen::DialogShows(const std::string& windowClass) {
  const Window w = display_.FindWindowByClass(windowClass);
  XWindowAttributes a{};
  return w != 0 && XGetWindowAttributes(display_.X(), w, &a) && a.map_state == IsViewable;
}

bool InstallerScreen::DialogShowsText(const std::wstring& layout, const std::wstring& text,
                                      const std::wstring& caption) {
  // The window class is the layout name up to its last dot, with each wide character narrowed to a
  // char: "Message.xml" gives "Message".
  std::string cls(layout.begin(), layout.end());
  cls = cls.substr(0, cls.rfind('.'));
  if (!DialogShows(cls)) return false;
  SkinRender::CSkinRenderer r(Skin());
  r.SetScale(scale_);
  if (!r.Build(layout)) return false;
  r.Set(L"textLbl", L"text", text);
  r.Set(L"captionLbl", L"text", caption);
  const Screenshot want = TestSupport::ShotOf(r.Paint());
  const auto [x, y] = VisibleOrigin(display_.FindWindowByClass(cls));
  const Screenshot shot = display_.Grab(x, y, want.width, want.height);
  if (shot.width != want.width) return false;
  // Pixels must match exactly here. Only a cut-by-cut square at each corner is skipped, cut being
  // 2 layout units in device pixels.
  const int cut = Platform::ToDevicePixels(2, scale_);
  for (int row = 0; row < want.height; ++row)
    for (int col = 0; col < want.width; ++col) {
      const bool corner = (col < cut || col >= want.width - cut) && (row < cut || row >= want.height - cut);
      if (!corner && shot.At(col, row) != want.At(col, row)) return false;
    }
  return true;
}

bool InstallerScreen::ClickInDialog(const std::wstring& layout, const std::wstring& control,
                                    std::chrono::milliseconds limit) {
  std::string cls(layout.begin(), layout.end());
  cls = cls.substr(0, cls.rfind('.'));
  if (!wait_([&] { return DialogShows(cls); }, limit)) return false;
  SkinRender::CSkinRenderer r(Skin());
  r.SetScale(scale_);
  if (!r.Build(layout)) return false;
  r.Paint();
  const SkinUI::CControlUI* c = r.Manager().FindControl(control);
  if (c == nullptr) return false;
  // The click position is measured from the dialog's own visible origin, not the main window's.
  const auto [x, y] = VisibleOrigin(display_.FindWindowByClass(cls));
  const Rect rc = Device(c->GetPos(), scale_);
  display_.Click(x + (rc.left + rc.right) / 2, y + (rc.top + rc.bottom) / 2);
  return true;
}

// Uses the origin from the last Locate; an unknown control gives that origin itself, its rectangle
// being all zeros.
std::pair<int, int> InstallerScreen::Centre(const std::wstring& control) const {
  const Rect rc = ControlRect(control);
  return {originX_ + (rc.left + rc.right) / 2, originY_ + (rc.top + rc.bottom) / 2};
}

void InstallerScreen::Click(const std::wstring& control) {
  Locate();
  const auto [x, y] = Centre(control);
  display_.Click(x, y);
}

void InstallerScreen::MovePointerAway() {
  Locate();
  // 20 pixels up and left of the window, clamped at 0.
  display_.MovePointer(std::max(0, originX_ - 20), std::max(0, originY_ - 20));
}

// Only columns of the bar's middle row where the empty and full renders differ are counted. The
// fill is the share of them where the screen is Near the full render, so 50 of 200 gives 0.25. An
// unknown bar, a wrong-width grab or no differing column gives 0.
double InstallerScreen::ProgressFill() {
  const Rect bar = ControlRect(L"installPrg");
  if (bar.right <= bar.left) return 0;
  const Screenshot shot = Capture();
  if (shot.width != width_) return 0;
  const int y = (bar.top + bar.bottom) / 2;
  int columns = 0, filled = 0;
  for (int x = bar.left; x < bar.right; ++x) {
    if (Near(emptyBar_.At(x, y), fullBar_.At(x, y))) continue;
    ++columns;
    if (Near(shot.At(x, y), fullBar_.At(x, y))) ++filled;
  }
  return columns ? static_cast<double>(filled) / columns : 0;
}

bool InstallerScreen::SavePng(const std::string& path, int margin) {
  Locate();
  const int screenW = DisplayWidth(display_.X(), DefaultScreen(display_.X()));
  const int screenH = DisplayHeight(display_.X(), DefaultScreen(display_.X()));
  // The margin is clamped to the screen, so a window near an edge gives a smaller picture.
  const int left = std::max(0, originX_ - margin), top = std::max(0, originY_ - margin);
  const int right = std::min(screenW, originX_ + width_ + margin);
  const int bottom = std::min(screenH, originY_ + height_ + margin);
  const Screenshot shot = display_.Grab(left, top, right - left, bottom - top);
  if (shot.width <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Each pixel goes in as the 32-bit word cairo's RGB24 format reads, top byte unused; mark_dirty
  // then tells cairo its data changed before the PNG is written.
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = shot.At(x, y);
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace InstallerDriver
