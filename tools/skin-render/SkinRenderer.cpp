/*
 * Paints a skin layout into a cairo image without a native window. Build runs the layout builder
 * with the renderer as its callback, which swaps sequence animations for still-frame controls, and
 * hands the tree to the window manager. The state methods then drive that manager's hover,
 * capture, focus, combo and edit calls on controls found by name. Paint lays out and draws the
 * whole client area at the manager's scale, and failures leave a message in error_.
 */
#include "tools/skin-render/SkinRenderer.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "platform/Text.h"
#include "platform/UiScale.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Button.h"
#include "ui/framework/Combo.h"
#include "ui/framework/Edit.h"
#include "ui/framework/Label.h"
#include "ui/framework/TabLayout.h"

namespace SkinRender {
namespace {

// Sequence animations belong to the windows; here they show one still frame,
// taken from their frame pattern.
template <class Base>
class CStillFrame : public Base {
 public:
  // frame_ refers to the renderer's frame and is read when the layout sets the attribute, so
  // SetFrame must come before Build to change the frame shown.
  CStillFrame(std::wstring_view className, const int& frame) : className_(className), frame_(frame) {}
  std::wstring_view GetClass() const override { return className_; }
  void SetAttribute(std::wstring_view name, std::wstring_view value) override {
    // The attribute is a printf-style pattern that receives the frame number. A pattern fmt cannot
    // format leaves the background image unset, and this attribute never reaches Base.
    if (name == L"sequencebkimage") {
      try {
        this->SetBkImage(fmt::sprintf(std::wstring(value), frame_));
      } catch (const fmt::format_error&) {
      }
      return;
    }
    Base::SetAttribute(name, value);
  }

 private:
  std::wstring className_;
  const int& frame_;
};

// Returns the first tab layout the traversal reaches, or null when there is no root.
SkinUI::CTabLayoutUI* FirstTab(SkinUI::CControlUI* root) {
  SkinUI::CTabLayoutUI* found = nullptr;
  if (root) {
    root->ForEach([&](SkinUI::CControlUI& c) {
      if (!found && c.GetClass() == L"TabLayout") found = static_cast<SkinUI::CTabLayoutUI*>(&c);
    });
  }
  return found;
}

}  // namespace

CSkinRenderer::CSkinRenderer(SkinUI::CSkinResources& resources) { manager_.SetResources(&resources); }

CSkinRenderer::~CSkinRenderer() {
  if (surface_) cairo_surface_destroy(surface_);
}

std::unique_ptr<SkinUI::CControlUI> CSkinRenderer::CreateControl(std::wstring_view className) {
  // Matched ignoring case; every other class gets null from here.
  if (SkinUI::EqualsIgnoringCase(className, L"SequenceLabel"))
    return std::make_unique<CStillFrame<SkinUI::CLabelUI>>(L"SequenceLabel", frame_);
  if (SkinUI::EqualsIgnoringCase(className, L"SequenceButton"))
    return std::make_unique<CStillFrame<SkinUI::CButtonUI>>(L"SequenceButton", frame_);
  return nullptr;
}

bool CSkinRenderer::Build(std::wstring_view layout) {
  SkinUI::CLayoutBuilder builder;
  auto root = builder.Create(layout, this, &manager_);
  if (!root) {
    error_ = std::wstring(layout) + L": " + builder.GetError().message;
    if (!builder.GetError().location.empty()) error_ += L" at \"" + builder.GetError().location + L"\"";
    return false;
  }
  // The manager takes ownership of the tree and lays it out, so control positions are valid
  // straight after Build.
  manager_.AttachDialog(std::move(root));
  manager_.UpdateLayout();
  return true;
}

SkinUI::CControlUI* CSkinRenderer::Find(std::wstring_view name) {
  SkinUI::CControlUI* c = manager_.FindControl(name);
  // error_ is set on a miss and not cleared on success, so Open and Select keep this message
  // rather than their own.
  if (!c) error_ = L"no control named " + std::wstring(name);
  return c;
}

SkinUI::Point CSkinRenderer::Centre(const SkinUI::CControlUI& control) {
  // Lays out first, so attributes set since the last layout count.
  manager_.UpdateLayout();
  const SkinUI::Rect& rc = control.GetPos();
  return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

bool CSkinRenderer::SelectPage(int index) {
  auto* tab = dynamic_cast<SkinUI::CTabLayoutUI*>(manager_.FindControl(L"mainTabLt"));
  if (!tab) tab = FirstTab(manager_.GetRoot());
  if (!tab || index < 0 || index >= tab->GetCount()) {
    error_ = L"no page " + std::to_wstring(index);
    return false;
  }
  tab->SelectItem(index);
  return true;
}

bool CSkinRenderer::SelectTab(std::wstring_view name, int index) {
  auto* tab = dynamic_cast<SkinUI::CTabLayoutUI*>(Find(name));
  if (!tab || index < 0 || index >= tab->GetCount()) {
    error_ = std::wstring(name) + L" has no page " + std::to_wstring(index);
    return false;
  }
  tab->SelectItem(index);
  return true;
}

bool CSkinRenderer::Set(std::wstring_view name, std::wstring_view attribute, std::wstring_view value) {
  SkinUI::CControlUI* c = Find(name);
  if (!c) return false;
  c->SetAttribute(attribute, value);
  return true;
}

bool CSkinRenderer::Hover(std::wstring_view name) {
  SkinUI::CControlUI* c = Find(name);
  if (!c) return false;
  manager_.OnMouseMove(Centre(*c));
  // False when the move leaves another control, or none, hot.
  return manager_.GetHot() == c;
}

bool CSkinRenderer::Press(std::wstring_view name) {
  SkinUI::CControlUI* c = Find(name);
  if (!c) return false;
  manager_.OnButtonDown(Centre(*c));
  return manager_.GetCaptured() == c;
}

bool CSkinRenderer::Focus(std::wstring_view name) {
  SkinUI::CControlUI* c = Find(name);
  if (!c) return false;
  // The window gets native focus and keyboard mode first, so the focus mark shows as with keyboard
  // focus.
  manager_.OnNativeFocus(true);
  manager_.SetKeyboardMode(true);
  manager_.SetFocus(c);
  return manager_.GetFocus() == c;
}

bool CSkinRenderer::Open(std::wstring_view name) {
  auto* combo = dynamic_cast<SkinUI::CComboUI*>(Find(name));
  if (!combo) {
    if (error_.empty()) error_ = std::wstring(name) + L" is no combo";
    return false;
  }
  manager_.UpdateLayout();
  combo->OpenList();
  return combo->IsDropped();
}

bool CSkinRenderer::Select(std::wstring_view name, std::size_t start, std::size_t end) {
  auto* edit = dynamic_cast<SkinUI::CEditUI*>(Find(name));
  if (!edit) {
    if (error_.empty()) error_ = std::wstring(name) + L" is no edit";
    return false;
  }
  edit->SetSel(start, end);
  return true;
}

cairo_surface_t* CSkinRenderer::Paint() {
  const SkinUI::Size size = manager_.GetClientSize();
  const double scale = manager_.GetScale();
  // Each Paint frees the previous surface, so a pointer returned by an earlier Paint is no longer
  // valid; both sides are at least 1 pixel.
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, Platform::ToDevicePixels(size.cx, scale)),
                                        std::max(1, Platform::ToDevicePixels(size.cy, scale)));
  // The device scale lets the manager paint in layout units onto a surface of device size.
  cairo_surface_set_device_scale(surface_, scale, scale);
  manager_.UpdateLayout();
  cairo_t* cr = cairo_create(surface_);
  manager_.Paint(cr, {0, 0, size.cx, size.cy});
  cairo_destroy(cr);
  // The dirty rectangles are taken and discarded, the whole area having just been painted.
  manager_.TakeDirtyRects();
  // Flushed so the pixel data can be read directly.
  cairo_surface_flush(surface_);
  return surface_;
}

bool CSkinRenderer::WritePng(const std::string& path) {
  // Paints first when nothing has been painted yet.
  if (!surface_) Paint();
  if (cairo_surface_write_to_png(surface_, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    error_ = L"cannot write " + Platform::Utf8ToWide(path);
    return false;
  }
  return true;
}

}  // namespace SkinRender
