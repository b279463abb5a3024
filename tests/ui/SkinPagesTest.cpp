// Paints every page of the main window and every dialog of the real skin,
// keeps the images in the build tree's renders/ folder and checks the pixels
// that show a fault at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "tests/ui/SkinFixture.h"
#include "tools/skin-render/SkinRenderer.h"
#include "ui/framework/CheckBox.h"
#include "ui/framework/Container.h"
#include "ui/framework/Progress.h"

namespace SkinUI {
namespace {

using SkinRender::CSkinRenderer;

// Opens the skin archive only on the first call and hands every test the same resources, because
// the function-local statics are set up once. The EXPECT still runs on each call, so every test
// that asks for the skin reports a failed open without trying to open it again.
CSkinResources& Skin() {
  static CSkinResources resources;
  static const bool opened = resources.SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  EXPECT_TRUE(opened);
  return resources;
}

// Creates the renders folder on each call; create_directories leaves an existing folder as it is.
// A name such as "mainWnd-page2" becomes "mainWnd-page2.png" inside that folder.
std::string RenderPath(const std::string& name) {
  std::filesystem::create_directories(VELMORA_RENDERS_DIR);
  return std::string(VELMORA_RENDERS_DIR) + "/" + name + ".png";
}

// The main window's state for each page, as it sets it on a page change.
void ShowMainPage(CSkinRenderer& r, int page) {
  // Indexed by page, so page must be 0 to 3; page 0 takes bg1.
  static const wchar_t* kBackgrounds[] = {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg2.png",
                                          L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg4.png"};
  ASSERT_TRUE(r.SelectPage(page));
  ASSERT_TRUE(r.Set(L"winCtn", L"bkimage", kBackgrounds[page]));
  // Page 2 leaves the title tab as built. Pages 0 and 1 select tab 1, and page 3 selects tab 2.
  if (page != 2) {
    ASSERT_TRUE(r.SelectTab(L"titleTabLt", page == 3 ? 2 : 1));
  }
  // The title group is hidden only on page 2, and the back button is shown only on page 1.
  ASSERT_TRUE(r.Set(L"titleGrpCtn", L"visible", page == 2 ? L"false" : L"true"));
  ASSERT_TRUE(r.Set(L"backBtn", L"visible", page == 1 ? L"true" : L"false"));
}

// Reads the painted surface through the fixture helper so the value can be compared with image
// Pixel values.
std::uint32_t At(cairo_surface_t* s, Point p) { return SkinTest::PixelAt(s, p.x, p.y); }

TEST(SkinPages, MainWindowPagesShowTheirBackground) {
  // A fresh renderer for each page keeps state from the previous page out of the paint.
  for (int page = 0; page < 4; ++page) {
    CSkinRenderer r(Skin());
    ASSERT_TRUE(r.Build(L"MainWnd.xml")) << Platform::WideToUtf8(r.Error());
    ShowMainPage(r, page);
    cairo_surface_t* s = r.Paint();
    ASSERT_TRUE(r.WritePng(RenderPath("mainWnd-page" + std::to_string(page))));
    EXPECT_EQ(cairo_image_surface_get_width(s), 600);
    EXPECT_EQ(cairo_image_surface_get_height(s), 400);
    // Files are numbered from 1, so page 0 checks against bg1.
    const auto bg = r.Manager().GetImage(L"res/mainWnd/bg" + std::to_wstring(page + 1) + L".png");
    ASSERT_TRUE(bg);
    // The sample is scaled into image space with truncating division: with a 1200x800 image,
    // Point{150, 60} reads image pixel 300,120.
    for (const Point p : {Point{4, 396}, Point{150, 60}, Point{596, 200}})
      EXPECT_EQ(At(s, p), bg->Pixel(p.x * bg->Width() / 600, p.y * bg->Height() / 400)) << "page " << page;
  }
}

TEST(SkinPages, HiddenTipIsAbsentUntilShown) {
  CSkinRenderer shown(Skin());
  ASSERT_TRUE(shown.Build(L"mainWnd.xml"));
  ASSERT_TRUE(shown.Set(L"tipLbl", L"visible", L"true"));
  // The tip is forced visible here, while the second renderer keeps the state built from the
  // layout.
  cairo_surface_t* withTip = shown.Paint();
  // The layout is updated before the position is read, so the rectangle comes from a current
  // layout with the tip shown.
  shown.Manager().UpdateLayout();
  const Rect tip = shown.Manager().FindControl(L"tipLbl")->GetPos();
  ASSERT_FALSE(tip.IsEmpty());

  CSkinRenderer hidden(Skin());
  ASSERT_TRUE(hidden.Build(L"mainWnd.xml"));
  cairo_surface_t* without = hidden.Paint();
  const auto bg = hidden.Manager().GetImage(L"res\\mainWnd\\bg1.png");
  int differing = 0;
  for (int y = tip.top; y < tip.bottom; ++y) {
    for (int x = tip.left; x < tip.right; ++x) {
      // Without the tip the area shows the page-0 background, read unscaled at the same x,y.
      EXPECT_EQ(At(without, {x, y}), bg->Pixel(x, y)) << x << "," << y;
      // The bool counts as 0 or 1.
      differing += At(withTip, {x, y}) != bg->Pixel(x, y);
    }
  }
  // More than half the tip's area must change: a 100x20 tip needs over 1000 differing pixels.
  EXPECT_GT(differing, tip.Width() * tip.Height() / 2);
}

TEST(SkinPages, ProgressBarFillsTheValueShare) {
  // Each value gets its own renderer, passed in so that it lives as long as the surface taken from
  // it is compared.
  const auto paint = [](int value, CSkinRenderer& r) {
    EXPECT_TRUE(r.Build(L"mainWnd.xml"));
    ShowMainPage(r, 2);
    EXPECT_TRUE(r.Set(L"installPrg", L"value", std::to_wstring(value)));
    return r.Paint();
  };
  CSkinRenderer emptyBar(Skin());
  // The bar at 0 is the reference that every other value is compared against.
  cairo_surface_t* empty = paint(0, emptyBar);
  for (const int value : {1, 40, 99, 100}) {
    CSkinRenderer r(Skin());
    cairo_surface_t* s = paint(value, r);
    if (value == 40) {
      ASSERT_TRUE(r.WritePng(RenderPath("mainWnd-progress40")));
    }
    const Rect bar = r.Manager().FindControl(L"installPrg")->GetPos();
    // The width is fixed at 520 so the share arithmetic below holds.
    ASSERT_EQ(bar.Width(), 520);
    const int y = (bar.top + bar.bottom) / 2;
    // value 40 gives left+208. value 1 gives left+5, because 5.2 truncates. value 100 gives the
    // right edge, so the loop below checks nothing.
    const int filled = bar.left + bar.Width() * value / 100;
    // The last filled column and the first column must both differ from the empty bar.
    EXPECT_NE(At(s, {filled - 1, y}), At(empty, {filled - 1, y})) << value;
    EXPECT_NE(At(s, {bar.left + 1, y}), At(empty, {bar.left + 1, y})) << value;
    // From the fill's end to the right edge the bar must look exactly like the empty one.
    for (int x = filled; x < bar.right; ++x) ASSERT_EQ(At(s, {x, y}), At(empty, {x, y})) << value << " at " << x;
  }
}

TEST(SkinPages, SelectedCheckBoxShowsItsSelectedImage) {
  CSkinRenderer r(Skin());
  ASSERT_TRUE(r.Build(L"mainWnd.xml"));
  ShowMainPage(r, 1);
  cairo_surface_t* selected = r.Paint();
  ASSERT_TRUE(r.WritePng(RenderPath("mainWnd-page1-checked")));
  // On page 1 the skin shows this check box selected, which the ASSERT below confirms.
  auto* cb = static_cast<CCheckBoxUI*>(r.Manager().FindControl(L"createDSCb"));
  ASSERT_TRUE(cb->IsSelected());
  const Rect rc = cb->GetPos();
  const auto mark = r.Manager().GetImage(L"res\\mainWnd\\Cb2.png");
  const auto box = r.Manager().GetImage(L"res\\mainWnd\\Cb1.png");
  ASSERT_TRUE(mark && box);
  // The mark is drawn 1:1 into dest 0,2,16,18 of the check box.
  int compared = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Only fully opaque pixels (top byte 255) are compared, since the others blend with what
      // lies beneath them.
      if (mark->Pixel(x, y) >> 24 != 255) continue;
      EXPECT_EQ(At(selected, {rc.left + x, rc.top + 2 + y}), mark->Pixel(x, y));
      ++compared;
    }
  }
  // Requires enough opaque pixels out of the 256 so the comparison cannot pass on a nearly empty
  // image.
  EXPECT_GT(compared, 100);

  // The same renderer is repainted, so the unchecked box must appear at the same place.
  cb->Selected(false);
  cairo_surface_t* cleared = r.Paint();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (box->Pixel(x, y) >> 24 == 255) {
        EXPECT_EQ(At(cleared, {rc.left + x, rc.top + 2 + y}), box->Pixel(x, y));
      }
}

// The states the windows show beyond hot and pushed: a disabled install
// button in its grey image, the keyboard focus mark in the accent, and the
// selection of the install folder.
TEST(SkinPages, DisabledFocusAndSelectionShow) {
  CSkinRenderer r(Skin());
  ASSERT_TRUE(r.Build(L"mainWnd.xml"));
  ShowMainPage(r, 1);
  ASSERT_TRUE(r.Set(L"customeInstallBtn", L"enabled", L"false"));
  cairo_surface_t* s = r.Paint();
  ASSERT_TRUE(r.WritePng(RenderPath("mainWnd-page1-disabled")));
  const Rect button = r.Manager().FindControl(L"customeInstallBtn")->GetPos();
  const auto grey = r.Manager().GetImage(L"res\\mainWnd\\installBtn4.png");
  ASSERT_TRUE(grey);
  // Both points are compared at the same offsets in the grey image, so it must be drawn unscaled
  // from the button's corner.
  EXPECT_EQ(At(s, {button.left + 30, button.top + 10}), grey->Pixel(30, 10));
  EXPECT_EQ(At(s, {button.left + 170, button.top + 36}), grey->Pixel(170, 36));

  // Re-enabled so the focus can move to the button later.
  ASSERT_TRUE(r.Set(L"customeInstallBtn", L"enabled", L"true"));
  ASSERT_TRUE(r.Set(L"installDirEdit", L"text", L"/opt/Velmora/一个很长的安装路径/用来看选中的文字/Velmora"));
  ASSERT_TRUE(r.Focus(L"installDirEdit"));
  // Selects characters 5 to 20 of the long path so the selection colour covers a visible run.
  ASSERT_TRUE(r.Select(L"installDirEdit", 5, 20));
  s = r.Paint();
  ASSERT_TRUE(r.WritePng(RenderPath("mainWnd-page1-selection")));
  const Rect edit = r.Manager().FindControl(L"installDirEdit")->GetPos();
  const std::uint32_t accent = r.Manager().GetFocusBorderColor();
  // The focus mark lies two pixels left of the edit at mid-height, in the window's focus border
  // colour.
  EXPECT_EQ(At(s, {edit.left - 2, (edit.top + edit.bottom) / 2}), accent) << "the focus mark";
  int selected = 0;
  for (int y = edit.top; y < edit.bottom; ++y)
    for (int x = edit.left; x < edit.right; ++x) selected += At(s, {x, y}) == r.Manager().GetSelectedColor();
  // More than 500 pixels inside the edit must be in the selection colour.
  EXPECT_GT(selected, 500);

  // Moving the focus to the button must move the mark above it and remove it from the edit.
  ASSERT_TRUE(r.Focus(L"customeInstallBtn"));
  s = r.Paint();
  ASSERT_TRUE(r.WritePng(RenderPath("mainWnd-page1-focus")));
  EXPECT_EQ(At(s, {button.left + 100, button.top - 2}), accent);
  EXPECT_NE(At(s, {edit.left - 2, (edit.top + edit.bottom) / 2}), accent) << "the edit's mark is gone";
}

// The custom page's two options read as two: their texts stand well apart,
// and their row stays aligned with the folder row above it.
TEST(SkinPages, CustomPageOptionsStandApart) {
  CSkinRenderer r(Skin());
  ASSERT_TRUE(r.Build(L"mainWnd.xml"));
  ShowMainPage(r, 1);
  // Painted once so the positions read below come from a laid-out window.
  r.Paint();
  auto* first = static_cast<CCheckBoxUI*>(r.Manager().FindControl(L"createDSCb"));
  const CControlUI* second = r.Manager().FindControl(L"createQSCb");
  // The first option's text ends at its left edge plus its left text padding plus the measured
  // text width.
  const int firstTextEnd = first->GetPos().left + first->GetTextPadding().left + first->MeasureText().cx;
  EXPECT_GE(second->GetPos().left - firstTextEnd, 20);
  EXPECT_EQ(first->GetPos().Width(), 138);
  EXPECT_EQ(second->GetPos().Width(), 138);
  const CControlUI* edit = r.Manager().FindControl(L"installDirEdit");
  const CContainerUI* folderRow = edit->GetParent()->AsContainer();
  const CContainerUI* optionRow = first->GetParent()->AsContainer();
  // Item 1 of each row is its second child, and the two must start in the same column.
  EXPECT_EQ(optionRow->GetItemAt(1)->GetPos().left, folderRow->GetItemAt(1)->GetPos().left)
      << "the two row titles line up";
}

// The skin has no drop-down list; the renderer shows one open from a layout of its own.
TEST(SkinPages, RendererOpensAComboList) {
  SkinTest::TempDir dir;
  // Written into a temporary folder, and read through resources that point at that folder rather
  // than at the archive.
  dir.Write("combo.xml",
            "<Window size=\"240,200\" focusbordercolor=\"#FF5B45F0\"><Font id=\"0\" name=\"微软雅黑\" size=\"14\" "
            "default=\"true\"/><VerticalLayout bkcolor=\"#FFFFFFFF\"><HorizontalLayout height=\"48\">"
            "<Control/><Combo name=\"languageCombo\" width=\"140\" height=\"28\" padding=\"0,10,0,0\" "
            "selectedid=\"1\" textcolor=\"#FF262B3D\" bordersize=\"1\" bordercolor=\"#FFD0D4E0\" "
            "borderround=\"6,6\" dropbkcolor=\"#FFFFFFFF\" itemselectedbkcolor=\"#FFDCD6FF\">"
            "<ListLabelElement text=\"English\"/><ListLabelElement text=\"简体中文\"/>"
            "<ListLabelElement text=\"繁體中文\"/><ListLabelElement text=\"Deutsch\"/></Combo><Control/>"
            "</HorizontalLayout><Control/></VerticalLayout></Window>");
  CSkinResources folder;
  folder.SetResourcePath(dir.WidePath());
  CSkinRenderer r(folder);
  ASSERT_TRUE(r.Build(L"combo.xml")) << Platform::WideToUtf8(r.Error());
  // Opening a name that is not in the layout must fail.
  ASSERT_FALSE(r.Open(L"nothing"));
  ASSERT_TRUE(r.Focus(L"languageCombo"));
  ASSERT_TRUE(r.Open(L"languageCombo"));
  cairo_surface_t* s = r.Paint();
  ASSERT_TRUE(r.WritePng(RenderPath("combo-open")));
  const Rect box = r.Manager().FindControl(L"languageCombo")->GetPos();
  // The second row, the selected item, is highlighted under the box.
  EXPECT_EQ(At(s, {box.left + 3, box.bottom + 1 + 24 + 3}), 0xFFDCD6FFu);
  // The first row, not selected, keeps the white drop background. Rows are 24 pixels apart below
  // the box, which is why the check above adds 24.
  EXPECT_EQ(At(s, {box.left + 3, box.bottom + 1 + 3}), 0xFFFFFFFFu);
}

TEST(SkinPages, EveryDialogBuildsAtItsSize) {
  const struct {
    const wchar_t* layout;
    Size size;
  } dialogs[] = {
      {L"MessageBox1Wnd.xml", {360, 180}}, {L"MessageBox2Wnd.xml", {360, 180}}, {L"ExitTipWnd.xml", {360, 180}},
      {L"NetworkTipWnd.xml", {360, 180}},  {L"InstalledPathTipWnd.xml", {400, 180}},
  };
  for (const auto& d : dialogs) {
    CSkinRenderer r(Skin());
    ASSERT_TRUE(r.Build(d.layout)) << Platform::WideToUtf8(r.Error());
    // The client size must match the table; InstalledPathTipWnd alone is 400 wide.
    EXPECT_EQ(r.Manager().GetClientSize(), d.size);
    EXPECT_TRUE(r.Manager().FindControl(L"closebtn"));
    EXPECT_EQ(r.Manager().GetWindowCustomAttribute(L"showshadow").value_or(L""), L"true");
    cairo_surface_t* s = r.Paint();
    // The centre pixel must be fully opaque.
    EXPECT_EQ(At(s, {d.size.cx / 2, d.size.cy / 2}) >> 24, 255u) << "the body is painted";
    std::wstring name = d.layout;
    // Removes ".xml", so "ExitTipWnd.xml" is saved as "ExitTipWnd.png".
    name.resize(name.size() - 4);
    ASSERT_TRUE(r.WritePng(RenderPath(Platform::WideToUtf8(name))));
  }
}

}  // namespace
}  // namespace SkinUI
