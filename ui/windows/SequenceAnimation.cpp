#include "ui/windows/SequenceAnimation.h"

#include <algorithm>
#include <cstdio>

#include "platform/Text.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Control.h"
#include "ui/framework/WindowManager.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads a width or precision; false when it is larger than any name could be.
bool ReadNumber(std::wstring_view pattern, std::size_t& i) {
  long value = 0;
  while (i < pattern.size() && IsDigit(pattern[i])) {
    value = value * 10 + (pattern[i] - L'0');
    if (value > static_cast<long>(kMaxFrameNameLength)) return false;
    ++i;
  }
  return true;
}

}  // namespace

// The one conversion is formatted by snprintf from a conversion rebuilt out
// of the characters checked here, so nothing in the pattern reaches a format
// function unchecked; the literal text around it is copied as it is.
std::optional<std::wstring> FormatFrameName(std::wstring_view pattern, int frame) {
  std::wstring name;
  bool converted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != L'%') {
      name += pattern[i];
      continue;
    }
    ++i;
    if (i < pattern.size() && pattern[i] == L'%') {
      name += L'%';
      continue;
    }
    if (converted) return std::nullopt;
    std::string conversion = "%";
    while (i < pattern.size() && std::wstring_view(L"-+ #0").find(pattern[i]) != std::wstring_view::npos)
      conversion += static_cast<char>(pattern[i++]);
    std::size_t start = i;
    if (!ReadNumber(pattern, i)) return std::nullopt;
    conversion += Platform::WideToUtf8(pattern.substr(start, i - start));
    if (i < pattern.size() && pattern[i] == L'.') {
      start = ++i;
      if (!ReadNumber(pattern, i)) return std::nullopt;
      conversion += "." + Platform::WideToUtf8(pattern.substr(start, i - start));
    }
    // The frame number is an int whatever length the pattern names.
    if (i < pattern.size() && pattern[i] == L'l') {
      ++i;
      if (i < pattern.size() && pattern[i] == L'l') ++i;
    }
    if (i >= pattern.size() || std::wstring_view(L"diuoxX").find(pattern[i]) == std::wstring_view::npos)
      return std::nullopt;
    // "#" has a meaning only for the octal and hexadecimal forms.
    if (conversion.find('#') != std::string::npos && std::wstring_view(L"oxX").find(pattern[i]) == std::wstring_view::npos)
      return std::nullopt;
    conversion += static_cast<char>(pattern[i]);
    char number[2 * kMaxFrameNameLength + 16];
    const int n = std::snprintf(number, sizeof number, conversion.c_str(), frame);
    if (n < 0) return std::nullopt;
    name += Platform::Utf8ToWide(number);
    converted = true;
  }
  if (!converted) return std::nullopt;
  if (name.size() > kMaxFrameNameLength) name.resize(kMaxFrameNameLength);
  return name;
}

bool CSequenceAnimation::SetAttribute(std::wstring_view name, std::wstring_view value) {
  using SkinUI::EqualsIgnoringCase;
  // Only the pattern's name is matched exactly; anything but "false" is true.
  if (name == L"sequencebkimage") {
    SetPattern(value);
  } else if (EqualsIgnoringCase(name, L"sequencecount")) {
    SetCount(SkinUI::ParseInt(value));
  } else if (EqualsIgnoringCase(name, L"sequencespan")) {
    SetSpan(SkinUI::ParseInt(value));
  } else if (EqualsIgnoringCase(name, L"sequenceloop")) {
    SetLoop(value != L"false");
  } else if (EqualsIgnoringCase(name, L"autostart")) {
    SetAutoStart(value != L"false");
  } else if (EqualsIgnoringCase(name, L"sequenceround")) {
    SetRoundTrip(value != L"false");
  } else {
    return false;
  }
  return true;
}

void CSequenceAnimation::SetTimer(SkinUI::CControlUI& control) {
  if (SkinUI::CWindowManager* m = control.GetManager())
    m->SetTimer(&control, kTimerId, static_cast<unsigned>(std::max(span_, 0)));
}

void CSequenceAnimation::Init(SkinUI::CControlUI& control) {
  if (autoStart_) SetTimer(control);
}

void CSequenceAnimation::Start(SkinUI::CControlUI& control) {
  next_ = 0;
  SetTimer(control);
}

void CSequenceAnimation::Stop(SkinUI::CControlUI& control) {
  SkinUI::CWindowManager* m = control.GetManager();
  if (m == nullptr) return;
  m->KillTimer(&control, kTimerId);
  // A stopped animation gives its frames back, but for the one it shows.
  for (int frame = 0; frame < count_; ++frame) {
    const std::optional<std::wstring> name = FormatFrameName(pattern_, frame);
    if (name && *name != control.GetBkImage()) m->RemoveImage(*name);
  }
}

void CSequenceAnimation::Tick(SkinUI::CControlUI& control) {
  if (pattern_.empty()) return;
  if (forward_ && next_ > count_ - 1) {
    // The end was passed.
    if (roundTrip_) {
      forward_ = false;
      next_ = count_ - 2;
    } else {
      next_ = 0;
      if (!loop_) {
        Stop(control);
        return;
      }
    }
  }
  // Backwards, the run turns at frame 0; with fewer than two frames the
  // backward start lies below 0 and turns at once.
  if (!forward_ && next_ <= 0) {
    forward_ = true;
    next_ = 0;
    if (!loop_) {
      Stop(control);
      return;
    }
  }
  const int shown = next_;
  next_ += forward_ ? 1 : -1;
  if (const std::optional<std::wstring> name = FormatFrameName(pattern_, shown)) {
    control.SetBkImage(*name);
    control.Invalidate();
  }
}
