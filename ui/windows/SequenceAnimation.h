// The frame animation shared by the sequence controls: a printf-style pattern
// of frame image names, stepped by one framework timer per control; each tick
// makes the next frame the control's background image.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SkinUI {
class CControlUI;
}

// The longest frame image name; longer names are cut.
inline constexpr std::size_t kMaxFrameNameLength = 259;

// The pattern formatted with the frame number, or nothing when the pattern is
// unusable: it must hold exactly one integer conversion (d, i, u, o, x or X,
// with flags, width, precision and an "l" or "ll" length) besides "%%".
std::optional<std::wstring> FormatFrameName(std::wstring_view pattern, int frame);

class CSequenceAnimation {
 public:
  static constexpr unsigned kTimerId = 2100;

  CSequenceAnimation(int span, bool roundTrip) : span_(span), roundTrip_(roundTrip) {}

  // The markup attributes; false for a name that is not one of them.
  bool SetAttribute(std::wstring_view name, std::wstring_view value);

  const std::wstring& GetPattern() const { return pattern_; }
  void SetPattern(std::wstring_view pattern) { pattern_ = pattern; }
  int GetCount() const { return count_; }
  void SetCount(int count) { count_ = count; }
  int GetSpan() const { return span_; }
  void SetSpan(int span) { span_ = span; }
  bool GetLoop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool GetAutoStart() const { return autoStart_; }
  void SetAutoStart(bool autoStart) { autoStart_ = autoStart; }
  bool GetRoundTrip() const { return roundTrip_; }
  void SetRoundTrip(bool roundTrip) { roundTrip_ = roundTrip; }
  bool IsForward() const { return forward_; }
  int GetNextFrame() const { return next_; }

  // The control was attached to its window: start when autostart is on.
  void Init(SkinUI::CControlUI& control);
  // From frame 0; a timer already running keeps its period.
  void Start(SkinUI::CControlUI& control);
  void Stop(SkinUI::CControlUI& control);
  // One timer event of the control.
  void Tick(SkinUI::CControlUI& control);

 private:
  void SetTimer(SkinUI::CControlUI& control);

  std::wstring pattern_;
  int count_ = 0;
  int span_;
  bool loop_ = true;
  bool autoStart_ = false;
  bool roundTrip_;
  bool forward_ = true;
  int next_ = 0;
};
