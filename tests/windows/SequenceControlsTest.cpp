// The sequence controls, driven the way a window drives them: attached to a
// window manager, ticked by firing the manager's native timers.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "ui/framework/Container.h"
#include "ui/framework/Image.h"
#include "ui/framework/LayoutBuilder.h"
#include "ui/framework/WindowManager.h"
#include "ui/windows/SequenceButton.h"
#include "ui/windows/SequenceControls.h"
#include "ui/windows/SequenceLabel.h"

namespace {

using SkinUI::CWindowManager;

// Records each call the manager makes on its timer host as one line of text, so a test can compare
// the whole order of starts and stops, such as "start 1 30" followed by "stop 1".
struct TimerLog : SkinUI::ITimerHost {
  void StartNativeTimer(unsigned nativeId, unsigned elapseMs) override {
    log.push_back("start " + std::to_string(nativeId) + " " + std::to_string(elapseMs));
  }
  void StopNativeTimer(unsigned nativeId) override { log.push_back("stop " + std::to_string(nativeId)); }
  std::vector<std::string> log;
};

// Keeps the wParam of every timer notification that reaches the window's notifiers; the timer test
// expects the id 2100 here on each tick, even though the sequence control acts on those ticks
// itself.
struct Receiver : SkinUI::INotifyUI {
  void Notify(SkinUI::NotifyMsg& msg) override {
    if (msg.type == SkinUI::NotifyType::kTimer) timers.push_back(msg.wParam);
  }
  std::vector<std::uintptr_t> timers;
};

// A window without a native window: the manager, its timers and a layout
// built with the sequence controls.
class Window : private SkinUI::IDialogBuilderCallback {
 public:
  // The resources may stay null for layouts that name no images. The timer host is set before the
  // layout is attached, so the timer an autostart control starts on attach already lands in the
  // log; TimerThroughTheWindowManager expects exactly one "start" line after construction.
  explicit Window(const std::wstring& body, SkinUI::CSkinResources* resources = nullptr) {
    manager.SetResources(resources);
    manager.SetTimerHost(&timers);
    SkinUI::CLayoutBuilder builder;
    // The body is wrapped in a fixed 300 by 300 window, which is why PaintButton paints a 300 by
    // 300 surface and presses at (150, 150).
    auto root = builder.CreateFromText(L"<Window size=\"300,300\"><VerticalLayout>" + body + L"</VerticalLayout></Window>",
                                       this, &manager);
    EXPECT_TRUE(root) << Platform::WideToUtf8(builder.GetError().message);
    manager.AttachDialog(std::move(root));
    manager.AddNotifier(&receiver);
    // Gives the controls their positions, which the hit test of a button press and the painting
    // both need.
    manager.UpdateLayout();
  }
  // The manager is declared last, so it is destroyed first, while the host and receiver it points
  // to still exist; the receiver is taken off its notifiers before that.
  ~Window() override { manager.RemoveNotifier(&receiver); }

  // Defaults to the label type and the name "seq"; the dynamic_cast yields null when no control
  // has the name or it is of another type.
  template <class T = CSequenceLabelUI>
  T* Find(const wchar_t* name = L"seq") {
    return dynamic_cast<T*>(manager.FindControl(name));
  }
  // A killed timer can keep its record in the manager, so both the record and its killed flag
  // decide whether the control is running.
  bool Running(SkinUI::CControlUI* c) {
    const SkinUI::TimerRecord* t = manager.FindTimer(c, CSequenceAnimation::kTimerId);
    return t != nullptr && !t->killed;
  }
  // Fires the control's native timer once; false when it is not running.
  bool Tick(SkinUI::CControlUI* c) {
    // A killed record is not fired, so a stopped control ticks as false instead of passing its
    // stale native id to the manager.
    const SkinUI::TimerRecord* t = manager.FindTimer(c, CSequenceAnimation::kTimerId);
    return t != nullptr && !t->killed && manager.OnNativeTimer(t->nativeId);
  }

  TimerLog timers;
  Receiver receiver;
  CWindowManager manager;

 private:
  // CreateSequenceControl yields null for any name other than the two sequence elements, as
  // CreationByElementNameAndInterfaces checks.
  std::unique_ptr<SkinUI::CControlUI> CreateControl(std::wstring_view className) override {
    return CreateSequenceControl(className);
  }
};

// "-" marks a control with no background image, so an empty frame still shows up in the frame
// strings.
std::string Image(const SkinUI::CControlUI* c) {
  return c->GetBkImage().empty() ? "-" : Platform::WideToUtf8(c->GetBkImage());
}

// The frames shown tick by tick ("-" for none), "stop" once the timer has stopped.
template <class T>
std::string RunFrames(const std::wstring& attributes, int ticks) {
  // The element is picked from the template type, so every case in FrameOrders runs against both
  // controls with the same markup.
  const std::wstring element = std::is_same_v<T, CSequenceButtonUI> ? L"SequenceButton" : L"SequenceLabel";
  // The pattern "%d" makes each frame's image name the frame number itself, so the background
  // image read after a tick is the frame index.
  Window w(L"<" + element + L" name=\"seq\" sequencebkimage=\"%d\" " + attributes + L"/>");
  T* seq = w.Find<T>();
  EXPECT_NE(seq, nullptr);
  if (seq == nullptr) return {};
  seq->Start();
  std::string shown;
  for (int i = 0; i < ticks; ++i) {
    // The frame is read after the tick, so the first tick already shows frame 0; the loop ends
    // early once the timer is gone.
    if (!w.Tick(seq)) break;
    shown += (shown.empty() ? "" : " ") + Image(seq);
    // "stop" follows the frame of the tick on which the timer stopped: four frames without a loop
    // show 0 1 2 3, then the fifth tick shows 3 again and stops.
    if (!w.Running(seq)) {
      shown += " stop";
      break;
    }
  }
  return shown;
}

// With round trips, four frames run 0 1 2 3 2 1 and then 0 starts the next round, a period of 2 ×
// (4 − 1) = 6 ticks; without a loop the seventh tick keeps frame 1 and stops.
TEST(SequenceControlsTest, FrameOrders) {
  const struct {
    const wchar_t* attributes;
    int ticks;
    const char* shown;
  } cases[] = {
      // Forwards, wrapping to frame 0.
      {L"sequencecount=\"4\" sequenceround=\"false\"", 10, "0 1 2 3 0 1 2 3 0 1"},
      // Forwards once; the last frame stays.
      {L"sequencecount=\"4\" sequenceround=\"false\" sequenceloop=\"false\"", 10, "0 1 2 3 3 stop"},
      // Forwards and back without repeating the end frames.
      {L"sequencecount=\"4\" sequenceround=\"true\"", 13, "0 1 2 3 2 1 0 1 2 3 2 1 0"},
      // There and back once, stopping with frame 1.
      {L"sequencecount=\"4\" sequenceround=\"true\" sequenceloop=\"false\"", 10, "0 1 2 3 2 1 1 stop"},
      {L"sequencecount=\"2\" sequenceround=\"true\"", 6, "0 1 0 1 0 1"},
      // No frames: frame 0 at every tick, or a stop at the first.
      {L"sequencecount=\"0\" sequenceround=\"false\"", 3, "0 0 0"},
      {L"sequencecount=\"0\" sequenceround=\"false\" sequenceloop=\"false\"", 3, "- stop"},
      // Too few frames to run back: frame 0 again rather than negative frames.
      {L"sequencecount=\"1\" sequenceround=\"true\"", 4, "0 0 0 0"},
      {L"sequencecount=\"0\" sequenceround=\"true\"", 3, "0 0 0"},
      {L"sequencecount=\"1\" sequenceround=\"true\" sequenceloop=\"false\"", 4, "0 0 stop"},
      {L"sequencecount=\"-3\" sequenceround=\"true\"", 3, "0 0 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunFrames<CSequenceLabelUI>(c.attributes, c.ticks), c.shown) << Platform::WideToUtf8(c.attributes);
    EXPECT_EQ(RunFrames<CSequenceButtonUI>(c.attributes, c.ticks), c.shown) << Platform::WideToUtf8(c.attributes);
  }
}

// The two controls share the same animation defaults except the period and the direction: the
// label ticks every 30 with one-way runs, the button every 60 with round trips.
TEST(SequenceControlsTest, DefaultsAndAttributes) {
  Window w(L"<SequenceLabel name=\"seq\"/><SequenceButton name=\"btn\"/>");
  for (const CSequenceAnimation* a : {&w.Find()->Animation(), &w.Find<CSequenceButtonUI>(L"btn")->Animation()}) {
    EXPECT_EQ(a->GetPattern(), L"");
    EXPECT_EQ(a->GetCount(), 0);
    EXPECT_TRUE(a->GetLoop());
    EXPECT_FALSE(a->GetAutoStart());
    EXPECT_TRUE(a->IsForward());
    EXPECT_EQ(a->GetNextFrame(), 0);
  }
  EXPECT_EQ(w.Find()->GetSequenceSpan(), 30);
  EXPECT_FALSE(w.Find()->Animation().GetRoundTrip());
  EXPECT_EQ(w.Find<CSequenceButtonUI>(L"btn")->GetSequenceSpan(), 60);
  EXPECT_TRUE(w.Find<CSequenceButtonUI>(L"btn")->Animation().GetRoundTrip());
  EXPECT_TRUE(w.Find<CSequenceButtonUI>(L"btn")->GetTextOffset().IsZero());
  EXPECT_FALSE(w.Running(w.Find())) << "no autostart, no timer";

  // One label takes every row in turn, so each row's expected flags include the rows before it:
  // loop turns false in row four and stays false in rows five and six. Attribute names match in
  // any case, but only the exact value "false" turns a flag off, so "False", "0" and "no" all
  // leave it on.
  CSequenceLabelUI label;
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    bool loop, autoStart, roundTrip;
  } flags[] = {
      {L"sequenceround", L"False", true, false, true},  // only the exact word "false" is false
      {L"SequenceRound", L"false", true, false, false},
      {L"SEQUENCELOOP", L"0", true, false, false},
      {L"sequenceloop", L"false", false, false, false},
      {L"AutoStart", L"no", false, true, false},
      {L"autostart", L"false", false, false, false},
  };
  for (const auto& f : flags) {
    label.SetAttribute(f.name, f.value);
    const CSequenceAnimation& a = label.Animation();
    EXPECT_EQ(a.GetLoop(), f.loop) << Platform::WideToUtf8(f.name);
    EXPECT_EQ(a.GetAutoStart(), f.autoStart) << Platform::WideToUtf8(f.name);
    EXPECT_EQ(a.GetRoundTrip(), f.roundTrip) << Platform::WideToUtf8(f.name);
  }
  // The count and the period are matched in any case, like the flags.
  label.SetAttribute(L"SequenceCount", L"25");
  label.SetAttribute(L"SEQUENCESPAN", L"45");
  EXPECT_EQ(label.GetSequenceCount(), 25);
  EXPECT_EQ(label.GetSequenceSpan(), 45);
  // Only this lower-case spelling sets the pattern, unlike the other sequence attributes.
  label.SetAttribute(L"sequencebkimage", L"a%d.png");
  label.SetAttribute(L"SequenceBkImage", L"b%d.png");  // not the pattern's name: left to the label
  EXPECT_EQ(label.GetSequenceBkImage(), L"a%d.png");
  // An attribute the sequence does not use still reaches the label's own handling.
  label.SetAttribute(L"text", L"still a label");
  EXPECT_EQ(label.GetText(), L"still a label");
}

TEST(SequenceControlsTest, TimerThroughTheWindowManager) {
  Window w(L"<SequenceLabel name=\"seq\" sequencebkimage=\"f%d\" sequencecount=\"10\" sequencespan=\"30\" "
           L"autostart=\"true\"/>");
  CSequenceLabelUI* seq = w.Find();
  // Autostart alone, with no Start call, sets the timer once the layout is attached.
  ASSERT_TRUE(w.Running(seq)) << "autostart sets the timer when the layout is attached";
  EXPECT_EQ(w.timers.log, std::vector<std::string>{"start 1 30"});
  // Three ticks show frames f0, f1 and f2, leaving the last one as the background image.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.Tick(seq));
  EXPECT_EQ(seq->GetBkImage(), L"f2");
  EXPECT_EQ(w.receiver.timers, (std::vector<std::uintptr_t>{2100, 2100, 2100})) << "the window still hears the ticks";

  // A start while running begins at frame 0 again and keeps the period.
  seq->SetSequenceSpan(99);
  // Restarting a running control keeps its timer's period of 30 even though the period was just
  // changed to 99.
  seq->Start();
  EXPECT_EQ(w.manager.FindTimer(seq, 2100)->elapse, 30u);
  ASSERT_TRUE(w.Tick(seq));
  EXPECT_EQ(seq->GetBkImage(), L"f0");

  // Stop kills the timer, tells the host "stop 1", and later ticks return false.
  seq->Stop();
  EXPECT_FALSE(w.Running(seq));
  EXPECT_FALSE(w.Tick(seq));
  EXPECT_EQ(w.timers.log.back(), "stop 1");
  // Started again after a stop, the timer takes the new period.
  seq->Start();
  // After a stop the timer is created again, so it takes the period of 99 set before.
  EXPECT_EQ(w.timers.log.back(), "start 1 99");

  // Destroying the control ends its timer.
  w.manager.GetRoot()->AsContainer()->Remove(seq);
  // Removing the control from the layout both stops its native timer and drops the manager's
  // record of it.
  EXPECT_EQ(w.timers.log.back(), "stop 1");
  EXPECT_EQ(w.manager.FindTimer(seq, 2100), nullptr);
}

// Every pattern here, the empty one included, is one FormatFrameName refuses, so the ticks go on
// while the background image set in the markup stays as it is.
TEST(SequenceControlsTest, UnusablePatternsLeaveTheControlStill) {
  for (const wchar_t* pattern : {L"", L"%s%n", L"%n", L"%d%d", L"%s", L"frame.png", L"%*d", L"%1$d", L"%f"}) {
    Window w(std::wstring(L"<SequenceLabel name=\"seq\" bkimage=\"still.png\" sequencecount=\"3\" sequencebkimage=\"") +
             pattern + L"\"/>");
    CSequenceLabelUI* seq = w.Find();
    seq->Start();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(w.Tick(seq)) << "the timer keeps running";
    EXPECT_EQ(seq->GetBkImage(), L"still.png") << Platform::WideToUtf8(pattern);
  }
}

TEST(SequenceControlsTest, FrameNames) {
  const struct {
    const wchar_t* pattern;
    int frame;
    const wchar_t* name;
  } usable[] = {
      {L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 7, L"res\\mainWnd\\installBtnAnimate\\007.png"},
      {L"%d", 24, L"24"},
      {L"%03d", 5, L"005"},
      {L"%-4d|", 24, L"24  |"},
      {L"%+d", 3, L"+3"},
      {L"%5.3d", 24, L"  024"},
      {L"%i %%", 1, L"1 %"},
      {L"100%%_%u", 2, L"100%_2"},
      {L"%x%%", 255, L"ff%"},
      {L"%#X", 255, L"0XFF"},
      {L"%o", 8, L"10"},
      {L"%ld", 12, L"12"},
      {L"%lld", 12, L"12"},
      {L"帧%02d.png", 9, L"帧09.png"},
  };
  // Patterns that format take one integer conversion, with flags, width, precision and a length of
  // up to "ll", and any number of literal "%%".
  for (const auto& c : usable)
    EXPECT_EQ(FormatFrameName(c.pattern, c.frame), std::optional<std::wstring>(c.name)) << Platform::WideToUtf8(c.pattern);

  // Refused: no conversion, two conversions, a non-integer conversion, "*" widths, positional
  // arguments, "h" lengths, "#" with d, a trailing "%", and widths or precisions of 300 or more,
  // while 259 passes below.
  for (const wchar_t* pattern :
       {L"", L"frame.png", L"100%%", L"%s", L"%n", L"%s%n", L"%d%d", L"%d%s", L"%", L"abc%", L"%*d", L"%.*d", L"%1$d",
        L"%hd", L"%lld%", L"%c", L"%f", L"%p", L"%#d", L"%300d", L"%.300d", L"%99999999999999999999d", L"%ls",
        L"%lc", L"%LLd", L"%qd", L"%-"})
    EXPECT_EQ(FormatFrameName(pattern, 1), std::nullopt) << Platform::WideToUtf8(pattern);

  // Names are cut at 259 characters.
  EXPECT_EQ(FormatFrameName(std::wstring(300, L'a') + L"%d", 1), std::wstring(259, L'a'));
  // At most 259 characters survive, so the number is cut first: 300 letters before "%d" leave 259
  // letters and no digit, "x%259d" keeps x and 258 spaces without the 1, and 258 letters before 42
  // keep only the 4.
  EXPECT_EQ(FormatFrameName(L"%259d", 1)->size(), 259u);
  EXPECT_EQ(FormatFrameName(L"x%259d", 1), L"x" + std::wstring(258, L' '));
  EXPECT_EQ(FormatFrameName(std::wstring(258, L'a') + L"%d", 42), std::wstring(258, L'a') + L"4");
}

// Element names match in any case, yet GetClass gives one fixed spelling; GetInterface matches
// exact names only and also answers to the base control's name.
TEST(SequenceControlsTest, CreationByElementNameAndInterfaces) {
  for (const wchar_t* name : {L"SequenceLabel", L"sequencelabel", L"SEQUENCELABEL"}) {
    auto c = CreateSequenceControl(name);
    ASSERT_NE(dynamic_cast<CSequenceLabelUI*>(c.get()), nullptr) << Platform::WideToUtf8(name);
    EXPECT_EQ(c->GetClass(), L"SequenceLabel");
  }
  for (const wchar_t* name : {L"SequenceButton", L"sequenceBUTTON"}) {
    auto c = CreateSequenceControl(name);
    ASSERT_NE(dynamic_cast<CSequenceButtonUI*>(c.get()), nullptr) << Platform::WideToUtf8(name);
    EXPECT_EQ(c->GetClass(), L"SequenceButton");
  }
  for (const wchar_t* name : {L"", L"Label", L"Button", L"Sequence", L"SequenceLabelX", L"SequenceLabe"})
    EXPECT_EQ(CreateSequenceControl(name), nullptr) << Platform::WideToUtf8(name);

  CSequenceLabelUI label;
  CSequenceButtonUI button;
  EXPECT_EQ(label.GetInterface(L"SequenceLabel"), &label);
  EXPECT_EQ(label.GetInterface(L"Label"), &label);
  EXPECT_EQ(label.GetInterface(L"SequenceButton"), nullptr);
  EXPECT_EQ(label.GetInterface(L"sequencelabel"), nullptr);
  EXPECT_EQ(button.GetInterface(L"SequenceButton"), &button);
  EXPECT_EQ(button.GetInterface(L"Button"), &button);
  EXPECT_EQ(button.GetInterface(L"SequenceLabel"), nullptr);
}

// ---- The button's text offset ----

struct Ink {
  // The box starts inverted, so the first inked pixel sets all four sides; a right side still at
  // −1 means nothing was drawn.
  SkinUI::Rect box{1 << 20, 1 << 20, -1, -1};
  std::uint32_t strongest = 0;  // the most opaque text pixel
  bool Any() const { return box.right >= 0; }
};

// Where text was drawn on a transparent surface.
Ink InkOf(cairo_surface_t* s) {
  Ink ink;
  // The surface is flushed so that everything cairo has drawn is in memory before its bytes are
  // read.
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t p;
      std::memcpy(&p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
      // The surface starts fully transparent, so any non-zero pixel is ink; the strongest pixel is
      // the one with the highest alpha byte.
      if (p == 0) continue;
      ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x + 1),
                 std::max(ink.box.bottom, y + 1)};
      if ((p >> 24) > (ink.strongest >> 24)) ink.strongest = p;
    }
  }
  return ink;
}

// The text sits at padding (2, 3), drawn in blue; only the given offset and the pushed state
// differ between calls.
Ink PaintButton(const std::wstring& attributes, const SkinUI::Rect& offset, bool pushed) {
  Window w(L"<SequenceButton name=\"b\" text=\"HX\" align=\"left\" valign=\"top\" textpadding=\"2,3,0,0\" "
           L"textcolor=\"#FF0000FF\" " + attributes + L"/>");
  auto* button = w.Find<CSequenceButtonUI>(L"b");
  button->SetTextOffset(offset);
  if (pushed) {
    // The pointer moves over the button before the press, and (150, 150) lies inside it, so the
    // press leaves it pushed.
    w.manager.OnMouseMove({150, 150});
    w.manager.OnButtonDown({150, 150});
    EXPECT_TRUE(button->IsPushed());
  }
  // An ARGB surface starts out transparent, so only the painted text leaves non-zero pixels for
  // InkOf.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 300);
  cairo_t* cr = cairo_create(s);
  w.manager.Paint(cr, {0, 0, 300, 300});
  cairo_destroy(cr);
  const Ink ink = InkOf(s);
  cairo_surface_destroy(s);
  return ink;
}

// Which colour channels of a pixel are lit: "r", "g", "b" or a mix.
std::string Hue(std::uint32_t p) {
  std::string lit;
  if ((p >> 16) & 0xFF) lit += "r";
  if ((p >> 8) & 0xFF) lit += "g";
  if (p & 0xFF) lit += "b";
  return lit;
}

TEST(SequenceControlsTest, PushedTextMovesByTheOffset) {
  // Only the offset's left and top move the text: 30 − 2 = 28 across and 20 − 3 = 17 down from the
  // normal text.
  const SkinUI::Rect offset{30, 20, 5, 5};
  const Ink normal = PaintButton(L"pushedtextcolor=\"#FFFF0000\"", offset, false);
  const Ink pushed = PaintButton(L"pushedtextcolor=\"#FFFF0000\"", offset, true);
  const Ink pushedNoOffset = PaintButton(L"pushedtextcolor=\"#FFFF0000\"", {}, true);
  ASSERT_TRUE(normal.Any() && pushed.Any() && pushedNoOffset.Any());
  // Offsets replace the text padding: (30, 20) from the control instead of (2, 3).
  EXPECT_EQ(pushed.box.left - normal.box.left, 28);
  EXPECT_EQ(pushed.box.top - normal.box.top, 17);
  EXPECT_EQ(pushed.box.Width(), normal.box.Width());
  EXPECT_EQ(pushedNoOffset.box, normal.box) << "a zero offset paints as a plain button";
  EXPECT_EQ(Hue(normal.strongest), "b");
  EXPECT_EQ(Hue(pushed.strongest), "r");
  EXPECT_EQ(Hue(pushedNoOffset.strongest), "r");
  // Without a pushed colour the shifted text keeps the normal colour, not the hot one.
  const Ink plain = PaintButton(L"hottextcolor=\"#FF00FF00\"", offset, true);
  EXPECT_EQ(plain.box, pushed.box);
  EXPECT_EQ(Hue(plain.strongest), "b");
}

// ---- Channel copy ----

cairo_surface_t* Surface(int w, int h, int stride, std::vector<unsigned char>& memory, unsigned char seed) {
  // Each byte gets seed + 7 × index, so neighbouring bytes differ and a byte copied from the wrong
  // place shows. The surface does not own the memory, so the vector has to outlive it.
  memory.assign(static_cast<std::size_t>(stride) * h, 0);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(seed + i * 7);
  return cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
}

TEST(SequenceControlsTest, ChannelCopy) {
  CSequenceButtonUI button;
  std::vector<unsigned char> fromBytes, toBytes, otherBytes;
  // The source's rows are padded; each surface is read with its own stride.
  cairo_surface_t* from = Surface(3, 2, 3 * 4 + 8, fromBytes, 1);
  cairo_surface_t* to = Surface(3, 2, 3 * 4, toBytes, 100);
  const std::vector<unsigned char> before = toBytes;
  // Copies byte 2 of each source pixel into byte 0 of the matching target pixel and leaves the
  // target's other bytes alone; source rows are 20 bytes apart, target rows 12.
  ASSERT_TRUE(button.CopyChannel(from, to, 2, 0));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      for (int b = 0; b < 4; ++b) {
        const std::size_t i = static_cast<std::size_t>(y * 12 + x * 4 + b);
        const unsigned char expected = b == 0 ? fromBytes[static_cast<std::size_t>(y * 20 + x * 4 + 2)] : before[i];
        EXPECT_EQ(toBytes[i], expected) << x << "," << y << " byte " << b;
      }
    }
  }
  // Refused: different sizes, byte positions outside 0-3, no surface.
  cairo_surface_t* other = Surface(2, 2, 8, otherBytes, 5);
  // The refused calls must leave the target's bytes exactly as they were.
  const std::vector<unsigned char> kept = toBytes;
  EXPECT_FALSE(button.CopyChannel(from, other, 0, 0));
  EXPECT_FALSE(button.CopyChannel(from, to, 4, 0));
  EXPECT_FALSE(button.CopyChannel(from, to, 0, -1));
  EXPECT_FALSE(button.CopyChannel(nullptr, to, 0, 0));
  EXPECT_EQ(toBytes, kept);
  cairo_surface_destroy(other);
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
}

// ---- The installer's animation in the real skin ----

TEST(SequenceControlsTest, TheSkinsProgressAnimationRunsThroughItsFrames) {
  SkinUI::CSkinResources skin;
  ASSERT_TRUE(skin.SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147)));
  TimerLog timers;
  struct Callback : SkinUI::IDialogBuilderCallback {
    std::unique_ptr<SkinUI::CControlUI> CreateControl(std::wstring_view name) override {
      return CreateSequenceControl(name);
    }
  } callback;
  CWindowManager manager;
  manager.SetResources(&skin);
  manager.SetTimerHost(&timers);
  SkinUI::CLayoutBuilder builder;
  auto root = builder.Create(L"mainWnd.xml", &callback, &manager);
  ASSERT_TRUE(root);
  manager.AttachDialog(std::move(root));
  auto* seq = dynamic_cast<CSequenceLabelUI*>(manager.FindControl(L"progressAnLb"));
  ASSERT_NE(seq, nullptr);
  // The skin's animation starts with the window, on timer 2100 with a period of 30.
  const SkinUI::TimerRecord* timer = manager.FindTimer(seq, 2100);
  ASSERT_NE(timer, nullptr) << "the animation starts with the window";
  EXPECT_EQ(timer->elapse, 30u);

  // The entry an image name stands for in the archive.
  const auto entry = [&](const std::wstring& name) -> std::string {
    const auto found = skin.GetArchive()->Find(name);
    if (!found) return "(none)";
    for (const auto& e : skin.GetArchive()->Entries())
      if (e.index == found->index) return Platform::WideToUtf8(e.name);
    return "(none)";
  };
  seq->Start();
  for (int tick = 1; tick <= 25; ++tick) {
    ASSERT_TRUE(manager.OnNativeTimer(timer->nativeId));
    char expected[64];
    // Tick n shows frame n − 1, so 25 ticks run through frames 000 to 024.
    std::snprintf(expected, sizeof expected, "res/mainWnd/installBtnAnimate/%03d.png", tick - 1);
    ASSERT_EQ(entry(seq->GetBkImage()), expected) << "tick " << tick;
    ASSERT_NE(manager.GetImage(seq->GetBkImage()), nullptr) << "tick " << tick;
  }
  EXPECT_EQ(seq->GetBkImage(), L"res\\mainWnd\\installBtnAnimate\\024.png");
  // The 26th tick starts again at 000 instead of running back.
  ASSERT_TRUE(manager.OnNativeTimer(timer->nativeId));
  EXPECT_EQ(entry(seq->GetBkImage()), "res/mainWnd/installBtnAnimate/000.png");

  // Stopped, it keeps the frame it shows and gives the others back.
  const std::size_t cached = manager.ImageCacheSize();
  seq->Stop();
  // Stopping releases the 24 cached frames the label no longer shows and keeps the one on screen.
  EXPECT_EQ(manager.ImageCacheSize(), cached - 24);

  // At scale 2 every frame is its double-density entry, pixel for pixel.
  manager.SetScale(2);
  seq->Start();
  for (int tick = 1; tick <= 25; ++tick) {
    ASSERT_TRUE(manager.OnNativeTimer(timer->nativeId));
    const std::shared_ptr<SkinUI::CImage> frame = manager.GetImage(seq->GetBkImage());
    ASSERT_NE(frame, nullptr);
    const auto found = skin.GetArchive()->Find(SkinUI::DoubleDensityName(seq->GetBkImage()));
    ASSERT_TRUE(found) << "tick " << tick;
    const auto entryImage = SkinUI::CImage::Decode(*skin.GetArchive()->Bytes(found->index), 0, 2);
    ASSERT_EQ(frame->Width(), 400);
    ASSERT_EQ(frame->Density(), 2);
    for (int i = 0; i < 400; i += 7) ASSERT_EQ(frame->Pixel(i, i), entryImage->Pixel(i, i)) << "tick " << tick;
  }
}

}  // namespace
