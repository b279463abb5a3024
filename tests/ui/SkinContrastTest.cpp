// Every text of the six layouts against what it is drawn on, as painted:
// each text-bearing control is painted with its text and without it, in its
// normal, hot, pushed and disabled states; where the two paintings differ
// the glyphs lie, and the painting without the text is their background.
// The contrast of the control's text colour against each of those background
// pixels (relative-luminance contrast, as WCAG defines it) must reach 4.5:1;
// a disabled control's 3:1, so that it reads as inactive yet stays legible.
// Filled buttons (light text on a deeper fill) may not lighten when hot or
// pushed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "tests/ui/SkinFixture.h"
#include "tools/skin-render/SkinRenderer.h"
#include "ui/framework/Button.h"
#include "ui/framework/TabLayout.h"

namespace SkinUI {
namespace {

using SkinRender::CSkinRenderer;

CSkinResources& Skin() {
  static CSkinResources resources;
  static const bool opened = resources.SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  EXPECT_TRUE(opened);
  return resources;
}

double Linear(unsigned channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an opaque 0x..RRGGBB colour.
double Luminance(std::uint32_t rgb) {
  return 0.2126 * Linear((rgb >> 16) & 0xFF) + 0.7152 * Linear((rgb >> 8) & 0xFF) + 0.0722 * Linear(rgb & 0xFF);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

enum class State { Normal, Hot, Pushed, Disabled };
const char* const kStateNames[] = {"normal", "hot", "pushed", "disabled"};

struct Measured {
  std::string control;
  double worst = 0;         // lowest contrast over the glyph pixels
  double background = 0;    // mean luminance under the glyphs
  bool lightText = false;   // text lighter than its background
  int glyphPixels = 0;
};

// Puts the window in the state a page shows (as the main window does), or
// nothing for a dialog.
using Setup = std::function<void(CSkinRenderer&)>;

// Text-bearing controls in tree order, made visible where a plain container
// (not a page of a tab layout) hides them.
std::vector<CLabelUI*> TextControls(CSkinRenderer& r) {
  std::vector<CLabelUI*> found;
  r.Manager().GetRoot()->ForEach([&](CControlUI& c) {
    auto* label = dynamic_cast<CLabelUI*>(&c);
    if (!label || label->GetText().empty()) return;
    for (CControlUI* p = label; p != nullptr; p = p->GetParent()) {
      if (p->GetParent() && p->GetParent()->GetClass() == L"TabLayout") {
        if (!p->IsVisible()) return;  // another page
      } else {
        p->SetVisible(true);
      }
    }
    found.push_back(label);
  });
  return found;
}

Measured Measure(const std::wstring& layout, const Setup& setup, std::size_t index, State state) {
  CSkinRenderer r(Skin());
  EXPECT_TRUE(r.Build(layout));
  setup(r);
  CLabelUI* c = TextControls(r).at(index);
  r.Manager().UpdateLayout();
  const Rect rc = c->GetPos();
  const Point centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  switch (state) {
    case State::Hot:
      r.Manager().OnMouseMove(centre);
      break;
    case State::Pushed:
      r.Manager().OnMouseMove(centre);
      r.Manager().OnButtonDown(centre);
      break;
    case State::Disabled:
      c->SetEnabled(false);
      break;
    case State::Normal:
      break;
  }
  Measured m;
  m.control = Platform::WideToUtf8(c->GetName().empty() ? c->GetText() : c->GetName());
  const std::uint32_t ink = c->CurrentTextColor();
  std::vector<std::uint32_t> with;
  cairo_surface_t* s = r.Paint();
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) with.push_back(SkinTest::PixelAt(s, x, y));
  c->SetText(L"");
  s = r.Paint();
  const double inkLuminance = Luminance(ink);
  double sum = 0;
  m.worst = 100;
  std::size_t i = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x, ++i) {
      const std::uint32_t under = SkinTest::PixelAt(s, x, y);
      if (under == with[i]) continue;
      EXPECT_EQ(under >> 24, 0xFFu) << m.control << ": the window is opaque under its text";
      const double l = Luminance(under);
      m.worst = std::min(m.worst, Contrast(inkLuminance, l));
      sum += l;
      ++m.glyphPixels;
    }
  }
  m.background = m.glyphPixels ? sum / m.glyphPixels : 0;
  m.lightText = inkLuminance > m.background;
  return m;
}

void CheckLayout(const std::wstring& layout, const Setup& setup, const std::string& where) {
  CSkinRenderer probe(Skin());
  ASSERT_TRUE(probe.Build(layout)) << Platform::WideToUtf8(probe.Error());
  setup(probe);
  const std::vector<CLabelUI*> controls = TextControls(probe);
  ASSERT_FALSE(controls.empty());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const bool button = dynamic_cast<CButtonUI*>(controls[i]) != nullptr;
    Measured normal;
    for (const State state : {State::Normal, State::Hot, State::Pushed, State::Disabled}) {
      if (!button && state != State::Normal) continue;
      const Measured m = Measure(layout, setup, i, state);
      SCOPED_TRACE(where + " " + m.control + " " + kStateNames[static_cast<int>(state)]);
      ASSERT_GT(m.glyphPixels, 10) << "the text is drawn";
      EXPECT_GE(m.worst, state == State::Disabled ? 3.0 : 4.5);
      if (state == State::Normal) normal = m;
      if ((state == State::Hot || state == State::Pushed) && normal.lightText) {
        EXPECT_LE(m.background, normal.background + 0.005) << "a filled button does not lighten";
      }
    }
  }
}

// The main window's state for each page, as it sets it on a page change.
void ShowMainPage(CSkinRenderer& r, int page) {
  static const wchar_t* kBackgrounds[] = {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg2.png",
                                          L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg4.png"};
  r.SelectPage(page);
  r.Set(L"winCtn", L"bkimage", kBackgrounds[page]);
  if (page != 2) r.SelectTab(L"titleTabLt", page == 3 ? 2 : 1);
  r.Set(L"titleGrpCtn", L"visible", page == 2 ? L"false" : L"true");
}

TEST(SkinContrast, MainWindowTextsStandOutOnEveryPage) {
  for (int page = 0; page < 4; ++page)
    CheckLayout(L"mainWnd.xml", [page](CSkinRenderer& r) { ShowMainPage(r, page); }, "page " + std::to_string(page));
}

TEST(SkinContrast, DialogTextsStandOut) {
  for (const wchar_t* layout : {L"MessageBox1Wnd.xml", L"MessageBox2Wnd.xml", L"exitTipWnd.xml",
                                L"NetworkTipWnd.xml", L"InstalledPathTipWnd.xml"})
    CheckLayout(layout, [](CSkinRenderer&) {}, Platform::WideToUtf8(layout));
}

}  // namespace
}  // namespace SkinUI
