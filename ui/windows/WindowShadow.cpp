/*
 * Attaches a drop shadow to an owner window as one of its message filters and keeps it in step
 * with the owner. Create records the owner and sets status bits from the window's current state;
 * setters store values and redraw only while kVisible is set. Update computes and hands over the
 * bitmap, Show re-sends it and Hide clears it, driven by the owner's size, show, paint and destroy
 * messages.
 */
#include "ui/windows/WindowShadow.h"

#include "platform/UiScale.h"
#include "platform/Window.h"
#include "platform/WindowRegion.h"
#include "ui/framework/WindowImplBase.h"

namespace {

// True when either side grows: 400x300 to 400x320 is larger, and so is 500x200, though its height
// shrank.
bool Larger(SkinUI::Size now, SkinUI::Size before) { return now.cx > before.cx || now.cy > before.cy; }

}  // namespace

CWindowShadow::~CWindowShadow() { Detach(); }

bool CWindowShadow::Initialize() { return Platform::IsUiInitialized(); }

void CWindowShadow::Create(SkinUI::WindowImplBase& owner) {
  // A second Create on an attached shadow does nothing, even for another owner.
  if (!Initialize() || owner_ != nullptr) return;
  owner_ = &owner;
  owner.AddMessageFilter(this);
  const Platform::WindowId window = owner.GetHWND();
  // A hidden owner only enables the shadow; a minimized or maximized one is marked owner-visible
  // without a shadow; only a normal visible window is drawn at once.
  if (!Platform::IsWindowVisible(window)) {
    status_ = kEnabled;
  } else if (Platform::IsIconic(window) || Platform::IsZoomed(window)) {
    status_ = kEnabled | kOwnerVisible;
  } else {
    status_ = kEnabled | kVisible | kOwnerVisible;
    Update();
  }
}

void CWindowShadow::Detach() {
  if (owner_ == nullptr) return;
  owner_->RemoveMessageFilter(this);
  Platform::SetWindowShadow(owner_->GetHWND(), nullptr, 0, 0);
  owner_ = nullptr;
}

bool CWindowShadow::SetSize(int size) {
  if (!settings_.SetSize(size)) return false;
  if (status_ & kVisible) Update();
  return true;
}

bool CWindowShadow::SetSharpness(int sharpness) {
  if (!settings_.SetSharpness(sharpness)) return false;
  if (status_ & kVisible) Update();
  return true;
}

bool CWindowShadow::SetDarkness(int darkness) {
  if (!settings_.SetDarkness(darkness)) return false;
  if (status_ & kVisible) Update();
  return true;
}

bool CWindowShadow::SetPosition(int x, int y) {
  if (!settings_.SetPosition(x, y)) return false;
  if (status_ & kVisible) Update();
  return true;
}

bool CWindowShadow::SetColor(std::uint32_t color) {
  if (!settings_.SetColor(color)) return false;
  if (status_ & kVisible) Update();
  return true;
}

bool CWindowShadow::SetImage(const std::wstring& image, const SkinUI::Rect& corner, const SkinUI::Rect& holeOffset) {
  if (owner_ == nullptr) return false;
  // The image comes from the owner's manager, so this needs a prior Create; a failed load keeps
  // the previous image and corner rectangles.
  std::shared_ptr<SkinUI::CImage> loaded = owner_->GetManager().GetImage(image);
  if (!loaded) return false;
  image_ = std::move(loaded);
  imageCorner_ = corner;
  imageHoleOffset_ = holeOffset;
  if (status_ & kVisible) Update();
  return true;
}

// The bitmap at the owner's device size, from its region (a window without
// one gets a transparent shadow) or its shadow image; its sizes and offsets
// grow with the scale as the window does.
void CWindowShadow::Update() {
  if (owner_ == nullptr) return;
  const Platform::WindowId window = owner_->GetHWND();
  const double scale = Platform::UiScale();
  if (image_) {
    const Platform::Rect bounds = Platform::GetWindowRect(window);
    bitmap_ = DrawImageShadow({bounds.Width(), bounds.Height()}, *image_, imageCorner_, imageHoleOffset_, scale);
  } else {
    const SkinUI::Size device{Platform::GetDeviceWidth(window), Platform::GetDeviceHeight(window)};
    const SkinUI::Size corner = owner_->GetManager().GetRoundCorner();
    std::vector<Platform::RowSpan> outline;
    // A square-cornered window gets an empty outline; rounded corners are converted to device
    // pixels with the same scale as the settings.
    if (corner.cx != 0 || corner.cy != 0) {
      outline = Platform::RoundRectRegionSpans(device.cx, device.cy, Platform::ToDevicePixels(corner.cx, scale),
                                               Platform::ToDevicePixels(corner.cy, scale));
    }
    bitmap_ = ComputeShadow(device, outline, settings_.Scaled(scale));
  }
  ++updates_;
  cairo_surface_t* surface = bitmap_.CreateSurface();
  Platform::SetWindowShadow(window, surface, bitmap_.origin.x, bitmap_.origin.y);
  if (surface) cairo_surface_destroy(surface);
}

void CWindowShadow::Show() {
  // Re-sends the last bitmap without recomputing it; before the first Update there is nothing to
  // show.
  if (owner_ && !bitmap_.Empty()) {
    cairo_surface_t* surface = bitmap_.CreateSurface();
    Platform::SetWindowShadow(owner_->GetHWND(), surface, bitmap_.origin.x, bitmap_.origin.y);
    if (surface) cairo_surface_destroy(surface);
  }
}

void CWindowShadow::Hide() {
  if (owner_) Platform::SetWindowShadow(owner_->GetHWND(), nullptr, 0, 0);
}

std::intptr_t CWindowShadow::MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, bool&) {
  // Every path returns 0 and leaves handled untouched, so the owner still processes each message.
  if (owner_ == nullptr) return 0;
  switch (message) {
    case Platform::WM_SIZE: {
      if (!(status_ & kEnabled)) break;
      const SkinUI::Size size{Platform::LowWord(lParam), Platform::HighWord(lParam)};
      // Minimizing or maximizing hides the shadow but keeps kOwnerVisible, so the next normal size
      // shows it again.
      if (wParam == Platform::SIZE_MINIMIZED || wParam == Platform::SIZE_MAXIMIZED) {
        Hide();
        status_ &= ~kVisible;
      } else if (status_ & kOwnerVisible) {
        // A window that shrinks is redrawn at once; one that grows on its next paint.
        if (!Larger(size, lastSize_)) {
          Update();
        } else {
          updatePending_ = true;
        }
        if (!(status_ & kVisible)) {
          Show();
          status_ |= kVisible;
        }
      }
      // Stored whenever the shadow is enabled, including after a minimize, so the next size is
      // compared against it.
      lastSize_ = size;
      break;
    }
    case Platform::WM_ACTIVATE:
    case Platform::WM_EXITSIZEMOVE:
      if (status_ & kVisible) Update();
      break;
    case Platform::WM_PAINT:
      if (updatePending_) {
        Update();
        updatePending_ = false;
      }
      break;
    case Platform::WM_SHOWWINDOW:
      if (!(status_ & kEnabled)) break;
      if (wParam == 0) {
        Hide();
        status_ &= ~(kVisible | kOwnerVisible);
      } else if (!(status_ & kOwnerVisible)) {
        // The bitmap is recomputed on the next paint; kVisible is set now so setters called before
        // then redraw.
        updatePending_ = true;
        status_ |= kVisible | kOwnerVisible;
      }
      break;
    case Platform::WM_NCDESTROY:
      // With the owner gone, the destructor's Detach does nothing and later messages return at
      // once.
      owner_->RemoveMessageFilter(this);
      owner_ = nullptr;
      status_ = 0;
      break;
    default:
      break;
  }
  return 0;
}
