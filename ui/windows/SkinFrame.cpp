/*
 * Builds a skinned window whose layout file, resource source and class name come from a
 * SkinFrameConfig. Once the window is ready, a "showshadow" attribute that reads true makes
 * ConfigureShadow attach the shadow and apply each shadow attribute the layout gives, leaving
 * absent ones unchanged.
 */
#include "ui/windows/SkinFrame.h"

#include <cwctype>

#include "ui/framework/AttributeValue.h"
#include "ui/framework/Event.h"

namespace {

// Case-insensitive, so "TRUE" and "True" both pass; "1" or " true" with a space are false.
bool IsTrue(const std::wstring& value) {
  std::wstring lower;
  for (wchar_t c : value) lower += static_cast<wchar_t>(std::towlower(c));
  return lower == L"true";
}

// Decimal as far as it goes; anything else reads as 0.
int Decimal(std::wstring_view text) { return SkinUI::ParseInt(text); }

}  // namespace

// The class name is the file name up to its last dot, so "main.xml" gives "main"; a name without a
// dot is used whole.
SkinFrameConfig SkinLayout(const std::wstring& skinFile) {
  SkinFrameConfig config;
  config.skinFile = skinFile;
  const std::size_t dot = skinFile.rfind(L'.');
  config.className = dot == std::wstring::npos ? skinFile : skinFile.substr(0, dot);
  return config;
}

CSkinFrame::CSkinFrame(SkinFrameConfig config) : config_(std::move(config)) {}

CSkinFrame::~CSkinFrame() = default;

std::intptr_t CSkinFrame::MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                         bool& handled) {
  // Escape key-downs are marked handled and returned from here, so the base handler never sees
  // them.
  if (message == Platform::WM_KEYDOWN && wParam == SkinUI::Key::kEscape) {
    handled = true;
    return 0;
  }
  return WindowImplBase::MessageHandler(message, wParam, lParam, handled);
}

void CSkinFrame::OnWindowReady() {
  const std::optional<std::wstring> show = manager_.GetWindowCustomAttribute(L"showshadow");
  if (show && IsTrue(*show)) ConfigureShadow();
}

void CSkinFrame::ConfigureShadow() {
  // If Create declines (no window layer, or already attached), the shadow has no owner: SetImage
  // below then returns false, while the numeric setters still store their values.
  shadow_.Create(*this);
  const auto attribute = [this](const wchar_t* name) { return manager_.GetWindowCustomAttribute(name); };
  if (const auto image = attribute(L"shadowimage")) {
    const SkinUI::Rect corner = attribute(L"shadowcorner") ? SkinUI::ParseRect(*attribute(L"shadowcorner"))
                                                            : SkinUI::Rect{};
    // The hole offset is read, but the corner stands in for it.
    shadow_.SetImage(*image, corner, corner);
  }
  if (const auto v = attribute(L"shadowsize")) shadow_.SetSize(Decimal(*v));
  if (const auto v = attribute(L"shadowsharpness")) shadow_.SetSharpness(Decimal(*v));
  if (const auto v = attribute(L"shadowdarkness")) shadow_.SetDarkness(Decimal(*v));
  if (const auto v = attribute(L"shadowposition")) {
    const SkinUI::Size p = SkinUI::ParseSize(*v);
    shadow_.SetPosition(p.cx, p.cy);
  }
  if (const auto v = attribute(L"shadowcolor")) shadow_.SetColor(SkinUI::ParseColor(*v));
}
