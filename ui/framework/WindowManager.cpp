/*
 * Keeps one window's control tree and the state shared across it: a name index, the overlays drawn
 * above the tree, per-control timers, the queue of asynchronous notifications, fonts, cached
 * images and the dirty region. Native input goes through input_, which sends events to controls.
 * Controls report back through InitControl, RenameControl, ReapControl and the state calls.
 * Invalidate grows the dirty region and asks the host for a paint on the first change. PaintDirty
 * then lays the tree out if NeedUpdate was called, takes the region, and clears and repaints each
 * rectangle.
 */
#include "ui/framework/WindowManager.h"

#include <algorithm>
#include <ctime>

#include "ui/framework/AttributeTable.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Container.h"
#include "ui/framework/Render.h"

namespace SkinUI {
namespace {

constexpr wchar_t kDefaultFace[] = L"微软雅黑";
constexpr int kDefaultFontSize = 12;

// The names the table accepts. Caption and roundcorner do nothing here; SetWindowAttribute parses
// them once the table has matched them, and keeps every matched name and its value in
// knownAttributes_.
const AttributeEntry<CWindowManager> kWindowAttributes[] = {
    {L"size", [](CWindowManager& m, std::wstring_view v) { m.SetInitSize(ParseSize(v)); }},
    {L"caption", [](CWindowManager&, std::wstring_view) {}},
    {L"roundcorner", [](CWindowManager&, std::wstring_view) {}},
    {L"defaultfontcolor", [](CWindowManager& m, std::wstring_view v) { m.SetDefaultFontColor(ParseColor(v)); }},
    {L"disabledfontcolor",
     [](CWindowManager& m, std::wstring_view v) { m.SetDefaultDisabledColor(ParseColor(v)); }},
    // Known to the manager, used by no layout here; kept as written.
    {L"sizebox", [](CWindowManager&, std::wstring_view) {}},
    {L"mininfo", [](CWindowManager&, std::wstring_view) {}},
    {L"maxinfo", [](CWindowManager&, std::wstring_view) {}},
    {L"showdirty", [](CWindowManager&, std::wstring_view) {}},
    {L"noactivate", [](CWindowManager&, std::wstring_view) {}},
    {L"opacity", [](CWindowManager&, std::wstring_view) {}},
    {L"layeredopacity", [](CWindowManager&, std::wstring_view) {}},
    {L"layeredimage", [](CWindowManager&, std::wstring_view) {}},
    {L"linkfontcolor", [](CWindowManager&, std::wstring_view) {}},
    {L"linkhoverfontcolor", [](CWindowManager&, std::wstring_view) {}},
    {L"selectedcolor", [](CWindowManager& m, std::wstring_view v) { m.SetSelectedColor(ParseColor(v)); }},
    {L"focusbordercolor", [](CWindowManager& m, std::wstring_view v) { m.SetFocusBorderColor(ParseColor(v)); }},
};

cairo_rectangle_int_t ToCairo(const Rect& rc) { return {rc.left, rc.top, rc.Width(), rc.Height()}; }

}  // namespace

// Every manager reads from the process-wide skin source.
CWindowManager::CWindowManager()
    : resources_(&CSkinResources::Process()),
      defaultFont_(std::make_unique<CFont>(kDefaultFace, kDefaultFontSize, false, false, false)),
      dirty_(cairo_region_create()) {}

CWindowManager::~CWindowManager() {
  // Controls reach back into the manager while they are destroyed.
  root_.reset();
  cairo_region_destroy(dirty_);
}

std::uint64_t CWindowManager::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Monotonic milliseconds: 5 s and 250,000,000 ns give 5250.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// ---- The tree ----

bool CWindowManager::AttachDialog(std::unique_ptr<CControlUI> root) {
  if (!root) return false;
  // Open overlays get their Dismiss event while they are still listed, and the list is then
  // emptied in case a handler left one open.
  DismissOverlays();
  overlays_.clear();
  input_.Reset();
  // The old tree is destroyed before names_ is cleared, since its controls reap their own entries
  // as they go.
  root_.reset();
  names_.clear();
  root_ = std::move(root);
  root_->SetManager(this, nullptr, true);
  // The first paint of the new tree sends kWindowInit.
  firstPaint_ = true;
  NeedUpdate();
  return true;
}

CControlUI* CWindowManager::FindControl(std::wstring_view name) const {
  const auto it = names_.find(std::wstring(name));
  return it == names_.end() ? nullptr : it->second;
}

CControlUI* CWindowManager::FindControl(Point pt) const {
  // The topmost overlay under the point takes the hit, so a drop-down list shadows the controls
  // beneath it.
  if (CControlUI* overlay = FindOverlay(pt)) return overlay->FindControlAt(pt);
  return root_ ? root_->FindControlAt(pt) : nullptr;
}

CControlUI* CWindowManager::FindControlForCaption(Point pt) const {
  // Same order as FindControl, but with HitFilter::Visible, for the window's caption test.
  if (CControlUI* overlay = FindOverlay(pt)) return overlay->FindControlAt(pt, HitFilter::Visible);
  return root_ ? root_->FindControlAt(pt, HitFilter::Visible) : nullptr;
}

bool CWindowManager::IsAttached(const CControlUI* control) const {
  // True only when the parent chain reaches this manager's root and the root names this manager.
  for (const CControlUI* c = control; c != nullptr; c = c->GetParent())
    if (c == root_.get()) return c->GetManager() == this;
  return false;
}

void CWindowManager::InitControl(CControlUI* control) {
  if (!control->GetName().empty()) names_.emplace(control->GetName(), control);
}

void CWindowManager::RenameControl(CControlUI* control, std::wstring_view name) {
  const auto it = names_.find(control->GetName());
  // The entry is erased only when it belongs to this control, since another control may hold the
  // same name.
  if (it != names_.end() && it->second == control) names_.erase(it);
  if (!name.empty()) names_.emplace(std::wstring(name), control);
}

void CWindowManager::ReapControl(CControlUI* control) {
  const auto it = names_.find(control->GetName());
  // Every reference the manager keeps to the control goes, so no event, timer or queued
  // notification reaches it after this.
  if (it != names_.end() && it->second == control) names_.erase(it);
  input_.Forget(control);
  std::erase(overlays_, control);
  timers_.KillAll(control);
  queue_.RemoveSender(control);
}

// Overlays opened from inside the control close with it.
void CWindowManager::ControlHidden(CControlUI* control) {
  // A copy, since Dismiss handlers may close overlays and change the list.
  const std::vector<CControlUI*> open = overlays_;
  for (CControlUI* overlay : open) {
    // An overlay that lies inside the hidden control, or is the control itself, is dismissed.
    for (CControlUI* c = overlay; c != nullptr; c = c->GetParent()) {
      if (c == control) {
        input_.SendEvent(overlay, EventType::Dismiss);
        break;
      }
    }
  }
  input_.ControlHidden(control);
}

void CWindowManager::ControlStateChanged(CControlUI* control) {
  // A disabled control loses its overlays and input state just as a hidden one does.
  if (!control->IsEnabled()) ControlHidden(control);
  // While a layout is pending the rectangles are stale; UpdateLayout refreshes the hot control
  // itself.
  if (!needUpdate_) input_.RefreshHot();
  input_.UpdateCursor();
}

// ---- Window attributes ----

void CWindowManager::SetWindowAttribute(std::wstring_view name, std::wstring_view value) {
  if (ApplyFromTable<CWindowManager>(kWindowAttributes, *this, name, value)) {
    knownAttributes_[std::wstring(name)] = value;
    if (name == L"caption") caption_ = ParseRect(value);
    if (name == L"roundcorner") roundCorner_ = ParseSize(value);
    return;
  }
  // Unknown names are kept for GetWindowCustomAttribute.
  customAttributes_[std::wstring(name)] = value;
}

std::optional<std::wstring> CWindowManager::GetWindowCustomAttribute(std::wstring_view name) const {
  const auto it = customAttributes_.find(name);
  if (it == customAttributes_.end()) return std::nullopt;
  return it->second;
}

void CWindowManager::SetInitSize(Size size) {
  // Negative sizes become 0, so {-5, 300} gives {0, 300}; the client size follows.
  initSize_ = {std::max(0, size.cx), std::max(0, size.cy)};
  SetClientSize(initSize_);
}

void CWindowManager::SetClientSize(Size size) {
  // An unchanged size costs no layout.
  if (size == clientSize_) return;
  clientSize_ = size;
  NeedUpdate();
}

// ---- Fonts, images, default attributes ----

void CWindowManager::AddFont(int id, std::wstring face, int size, bool bold, bool underline, bool italic,
                             bool isDefault) {
  // Negative ids are ignored.
  if (id < 0) return;
  auto font = std::make_unique<CFont>(std::move(face), size, bold, underline, italic);
  // The default gets its own font object with the same face and size, so later changes to the id's
  // entry do not touch it.
  if (isDefault) defaultFont_ = std::make_unique<CFont>(font->Face(), font->Size(), bold, underline, italic);
  fonts_[id] = std::move(font);
  // Text measurements may change, so everything is laid out and painted again.
  NeedUpdate();
}

const CFont& CWindowManager::GetFont(int id) const {
  const auto it = fonts_.find(id);
  return it == fonts_.end() ? *defaultFont_ : *it->second;
}

const CFont& CWindowManager::GetDefaultFont() const { return *defaultFont_; }

void CWindowManager::SetScale(double scale) {
  // Rejects 0, negatives, NaN and a scale that is already set.
  if (!(scale > 0) || scale == scale_) return;
  scale_ = scale;
  // The budget grows with area: at scale 2 it is four times the default. Images cached at the old
  // density are dropped.
  images_.SetBudget(static_cast<std::size_t>(CImageCache::kDefaultBudget * scale * scale));
  images_.Clear();
  NeedUpdate();
}

std::shared_ptr<CImage> CWindowManager::GetImage(std::wstring_view name, std::uint32_t mask) {
  // A cached null is returned too, so a missing image is looked up once and not retried.
  if (const std::shared_ptr<CImage>* cached = images_.Find(name)) return *cached;
  std::shared_ptr<CImage> image = resources_->LoadImage(name, mask, GetImageScale());
  // An image whose density differs from the window's is resampled, such as a single-density entry
  // used at scale 2.
  if (image && image->Density() != scale_) image = image->Resampled(scale_);
  images_.Put(name, image);
  return image;
}

// Images of native resources other than the skin are not available here:
// such an entry stays missing and draws nothing.
std::shared_ptr<CImage> CWindowManager::AddImage(std::wstring_view name, std::wstring_view resType,
                                                 std::uint32_t mask) {
  if (!resType.empty()) {
    // The null entry keeps later GetImage calls from loading the name from the skin.
    images_.Put(name, nullptr);
    return nullptr;
  }
  // Erased first so the image is loaded again.
  images_.Erase(name);
  return GetImage(name, mask);
}

void CWindowManager::AddDefaultAttributeList(std::wstring_view className, std::wstring_view list) {
  defaultAttributes_[std::wstring(className)] = list;
}

const std::wstring* CWindowManager::GetDefaultAttributeList(std::wstring_view className) const {
  const auto it = defaultAttributes_.find(className);
  return it == defaultAttributes_.end() ? nullptr : &it->second;
}

// ---- Notifications ----

void CWindowManager::AddNotifier(INotifyUI* receiver) {
  if (receiver && std::find(notifiers_.begin(), notifiers_.end(), receiver) == notifiers_.end())
    notifiers_.push_back(receiver);
}

void CWindowManager::RemoveNotifier(INotifyUI* receiver) { std::erase(notifiers_, receiver); }

void CWindowManager::SendNotify(CControlUI* sender, std::wstring_view type, std::uintptr_t wParam,
                                std::intptr_t lParam, bool async, bool enableRepeat) {
  NotifyMsg msg;
  msg.type = type;
  msg.sender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, async, enableRepeat);
}

void CWindowManager::SendNotify(NotifyMsg& msg, bool async, bool enableRepeat) {
  // The mouse position and the time are taken at sending, even when delivery comes later.
  msg.mouse = input_.MousePos();
  msg.timestamp = Now();
  if (!async) {
    Deliver(msg);
    return;
  }
  queue_.Push(msg, enableRepeat);
}

void CWindowManager::SetAsyncWakeup(std::function<void()> wakeup) { queue_.SetWakeup(std::move(wakeup)); }

void CWindowManager::Deliver(NotifyMsg& msg) {
  // The sender sees the message first, then every receiver.
  if (msg.sender) msg.sender->OnNotify(msg);
  // A receiver may add or remove receivers while it is notified.
  const std::vector<INotifyUI*> receivers = notifiers_;
  // A receiver removed by an earlier receiver during this delivery is skipped.
  for (INotifyUI* r : receivers)
    if (std::find(notifiers_.begin(), notifiers_.end(), r) != notifiers_.end()) r->Notify(msg);
}

std::size_t CWindowManager::DrainNotifications() {
  std::size_t delivered = 0;
  NotifyMsg msg;
  // Notifications queued during delivery are delivered in the same drain.
  while (queue_.Pop(msg)) {
    Deliver(msg);
    ++delivered;
  }
  return delivered;
}

std::size_t CWindowManager::PendingNotifications() const { return queue_.Size(); }

// ---- Timers ----

const TimerRecord* CWindowManager::FindTimer(const CControlUI* control, unsigned id) const {
  return timers_.Find(control, id);
}

bool CWindowManager::SetTimer(CControlUI* control, unsigned id, unsigned elapseMs) {
  return timers_.Set(control, id, elapseMs);
}

bool CWindowManager::KillTimer(CControlUI* control, unsigned id) { return timers_.Kill(control, id); }

void CWindowManager::KillTimers(CControlUI* control) { timers_.KillAll(control); }

bool CWindowManager::OnNativeTimer(unsigned nativeId) {
  const TimerRecord* t = timers_.FindRunning(nativeId);
  // An unknown id, or a timer killed after its native message was queued, sends nothing.
  if (t == nullptr) return false;
  input_.SendEvent(t->sender, EventType::Timer, t->id);
  return true;
}

// ---- Mouse and keyboard ----

void CWindowManager::OnMouseMove(Point pt) { input_.OnMouseMove(pt); }
void CWindowManager::OnMouseLeave() { input_.OnMouseLeave(); }
void CWindowManager::OnButtonDown(Point pt, unsigned modifiers) { input_.OnButtonDown(pt, modifiers); }
void CWindowManager::OnButtonUp(Point pt, unsigned modifiers) { input_.OnButtonUp(pt, modifiers); }
bool CWindowManager::OnMouseWheel(Point pt, int notches) { return input_.OnMouseWheel(pt, notches); }
bool CWindowManager::OnKeyDown(unsigned key, unsigned modifiers) { return input_.OnKeyDown(key, modifiers); }
bool CWindowManager::OnChar(wchar_t ch) { return input_.OnChar(ch); }
void CWindowManager::OnNativeFocus(bool focused) { input_.OnNativeFocus(focused); }
void CWindowManager::SetFocus(CControlUI* control) { input_.SetFocus(control); }
void CWindowManager::FocusNext(bool forward) { input_.FocusNext(forward); }

bool CWindowManager::IsFocusMarkShown(const CControlUI* control) const {
  // The mark shows only in keyboard mode, and only while the focused control is visible.
  return control != nullptr && control == input_.Focus() && input_.IsKeyboardMode() && control->IsVisibleInTree();
}

// ---- Overlays ----

void CWindowManager::OpenOverlay(CControlUI* overlay) {
  // Duplicates are ignored. Later overlays are searched first and painted last, so they lie on
  // top.
  if (overlay == nullptr || std::find(overlays_.begin(), overlays_.end(), overlay) != overlays_.end()) return;
  overlays_.push_back(overlay);
  overlay->Invalidate();
  input_.RefreshHot();
}

void CWindowManager::CloseOverlay(CControlUI* overlay) {
  const auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
  if (it == overlays_.end()) return;
  // Invalidated while still listed, so the area it covered is repainted.
  overlay->Invalidate();
  overlays_.erase(it);
  input_.ControlHidden(overlay);
  input_.RefreshHot();
}

CControlUI* CWindowManager::FindOverlay(Point pt) const {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->IsVisible() && (*it)->GetPos().Contains(pt)) return *it;
  return nullptr;
}

void CWindowManager::DismissOverlays() {
  const std::vector<CControlUI*> open = overlays_;
  for (CControlUI* overlay : open) input_.SendEvent(overlay, EventType::Dismiss);
}

// ---- Invalidation and painting ----

void CWindowManager::Invalidate(const Rect& rc) {
  const Rect clipped = rc.Intersect({0, 0, clientSize_.cx, clientSize_.cy});
  // Empty after clipping to the client area means there is nothing to mark.
  if (clipped.IsEmpty()) return;
  const bool wasClean = cairo_region_is_empty(dirty_);
  const cairo_rectangle_int_t r = ToCairo(clipped);
  cairo_region_union_rectangle(dirty_, &r);
  // The host is asked only on the change from clean to dirty, so a burst of invalidations gives
  // one paint request.
  if (wasClean && host_) host_->RequestPaint();
}

void CWindowManager::InvalidateAll() { Invalidate({0, 0, clientSize_.cx, clientSize_.cy}); }

namespace {

// The focus mark: a ring around the control, a pixel away from it, that
// follows its rounded corners.
constexpr int kFocusGap = 1;
constexpr int kFocusWidth = 2;

Rect Inflate(const Rect& rc, int by) { return {rc.left - by, rc.top - by, rc.right + by, rc.bottom + by}; }

}  // namespace

void CWindowManager::InvalidateFocusMark(const CControlUI* control) {
  // Covers the control and the ring around it: 3 px on each side.
  if (control && control->IsVisibleInTree()) Invalidate(Inflate(control->GetPos(), kFocusGap + kFocusWidth));
}

void CWindowManager::PaintFocusMark(cairo_t* cr) {
  CControlUI* focus = input_.Focus();
  if (!IsFocusMarkShown(focus) || focus->GetPos().IsEmpty()) return;
  const int out = kFocusGap + kFocusWidth;
  const Size round = focus->GetBorderRound();
  // Ring corners grow by twice the offset: a control at {10,10,110,40} with rounding {4,4} gets a
  // ring on {7,7,113,43} with corners {10,10}. Square controls get {6,6}.
  const Size ring = round.cx > 0 && round.cy > 0 ? Size{round.cx + 2 * out, round.cy + 2 * out} : Size{2 * out, 2 * out};
  // The control's own color when it sets one, otherwise the window's focusbordercolor.
  const std::uint32_t color = focus->GetFocusBorderColor() ? focus->GetFocusBorderColor() : focusBorderColor_;
  Render::DrawBorder(cr, Inflate(focus->GetPos(), out), kFocusWidth, color, ring);
}

bool CWindowManager::IsDirty() const { return !cairo_region_is_empty(dirty_); }

Rect CWindowManager::GetDirtyBounds() const {
  cairo_rectangle_int_t r;
  cairo_region_get_extents(dirty_, &r);
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

std::vector<Rect> CWindowManager::TakeDirtyRects() {
  std::vector<Rect> out;
  const int n = cairo_region_num_rectangles(dirty_);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(dirty_, i, &r);
    out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  }
  // The region is replaced rather than kept, so invalidations made while painting start a new
  // region and a new paint request.
  cairo_region_destroy(dirty_);
  dirty_ = cairo_region_create();
  return out;
}

void CWindowManager::NeedUpdate() {
  needUpdate_ = true;
  InvalidateAll();
}

void CWindowManager::UpdateLayout() {
  needUpdate_ = false;
  if (root_) root_->SetPos({0, 0, clientSize_.cx, clientSize_.cy});
  // Laying out may have marked the layout dirty again; the rectangles are now final.
  needUpdate_ = false;
  // Controls may have moved under a pointer that stood still.
  input_.RefreshHot();
}

void CWindowManager::Paint(cairo_t* cr, const Rect& area) {
  // Layout comes first, so painting uses final rectangles.
  if (needUpdate_) UpdateLayout();
  if (!root_) return;
  const Rect clipped = area.Intersect({0, 0, clientSize_.cx, clientSize_.cy});
  if (clipped.IsEmpty()) return;
  cairo_save(cr);
  Render::RectanglePath(cr, clipped);
  cairo_clip(cr);
  root_->DoPaint(cr, clipped);
  // The focus mark goes above the tree and below the overlays.
  PaintFocusMark(cr);
  for (CControlUI* overlay : overlays_)
    if (overlay->IsVisible()) overlay->DoPaint(cr, clipped);
  cairo_restore(cr);
  if (firstPaint_) {
    firstPaint_ = false;
    // Queued rather than delivered, so receivers run through the wake-up after painting finishes.
    SendNotify(root_.get(), NotifyType::kWindowInit, 0, 0, true, false);
  }
}

std::vector<Rect> CWindowManager::PaintDirty(cairo_surface_t* surface) {
  // Laying out may invalidate; doing it before the region is taken includes those areas in this
  // paint.
  if (needUpdate_) UpdateLayout();
  std::vector<Rect> rects = TakeDirtyRects();
  cairo_t* cr = cairo_create(surface);
  for (const Rect& rc : rects) {
    cairo_save(cr);
    Render::RectanglePath(cr, rc);
    cairo_clip(cr);
    // Each rectangle is cleared to transparent first, so nothing of the previous frame shows
    // through where controls draw nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    Paint(cr, rc);
  }
  cairo_destroy(cr);
  // Returned so the caller presents exactly these areas.
  return rects;
}

}  // namespace SkinUI
