/*
 * Drives a CWindowManager directly through a small 100x100 layout built from text in the fixture:
 * a row with a button, a disabled button and a check box, then a two-page tab, then an edit beside
 * a label. Input calls (OnMouseMove, OnButtonDown/Up, OnKeyDown, OnChar), timer calls and
 * notification calls go in, and the tests read back hot, pushed, focus and capture state, dirty
 * rectangles and what reached the notifiers. Recorder flattens each notification to
 * "type:sender:wParam:lParam", and Take empties it between steps so each check sees only what the
 * last step sent. TimerLog and RecordingHost keep what the manager asks of the native timer and
 * the window host.
 */
#include "ui/framework/WindowManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Text.h"
#include "tests/ui/RecordingHost.h"
#include "ui/framework/CheckBox.h"
#include "ui/framework/Edit.h"
#include "ui/framework/LayoutBuilder.h"
#include "ui/framework/TabLayout.h"

namespace SkinUI {
namespace {

struct Recorder : INotifyUI {
  void Notify(NotifyMsg& msg) override {
    // A notification without a sender leaves the name field empty, e.g. "click::0:0".
    seen.push_back(Platform::WideToUtf8(msg.type) + ":" +
                   (msg.sender ? Platform::WideToUtf8(msg.sender->GetName()) : "") + ":" +
                   std::to_string(msg.wParam) + ":" + std::to_string(msg.lParam));
  }
  // Returns what was recorded and leaves the list empty.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
  std::vector<std::string> seen;
};

struct TimerLog : ITimerHost {
  // Logs each start and stop so a test can see which native timer ran with which period.
  void StartNativeTimer(unsigned nativeId, unsigned elapseMs) override {
    log.push_back("start " + std::to_string(nativeId) + " " + std::to_string(elapseMs));
  }
  void StopNativeTimer(unsigned nativeId) override { log.push_back("stop " + std::to_string(nativeId)); }
  std::vector<std::string> log;
};

class WindowManagerTest : public ::testing::Test {
 protected:
  // The rows lay out top to bottom: the first row at y 0 to 20 (btn at x 0 to 30, off at 30 to 60,
  // cb at 60 to 90), the tab at y 20 to 60, and the edit row at y 60 to 100 (edit at 0 to 50, lbl
  // at 50 to 100).
  void SetUp() override {
    CLayoutBuilder builder;
    auto root = builder.CreateFromText(
        L"<Window size=\"100,100\"><VerticalLayout name=\"root\">"
        L"<HorizontalLayout height=\"20\"><Button name=\"btn\" width=\"30\"/><Button name=\"off\" width=\"30\" "
        L"enabled=\"false\"/><CheckBox name=\"cb\" width=\"30\"/></HorizontalLayout>"
        L"<TabLayout name=\"tab\" height=\"40\"><Button name=\"page0btn\"/><Label name=\"page1\"/></TabLayout>"
        L"<HorizontalLayout><Edit name=\"edit\" width=\"50\"/><Label name=\"lbl\"/></HorizontalLayout>"
        L"</VerticalLayout></Window>",
        nullptr, &manager_);
    ASSERT_TRUE(root);
    // The tree is attached before the notifier is added and before layout, so Centre and hit
    // testing see real positions.
    manager_.AttachDialog(std::move(root));
    manager_.AddNotifier(&recorder_);
    manager_.UpdateLayout();
  }
  CControlUI* Find(const wchar_t* name) { return manager_.FindControl(name); }
  Point Centre(const wchar_t* name) {
    const Rect rc = Find(name)->GetPos();
    // The integer midpoint: off at 30,0,60,20 gives 45,10.
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }

  CWindowManager manager_;
  Recorder recorder_;
};

TEST_F(WindowManagerTest, HitTestingFindsTheTopmostVisibleEnabledControl) {
  EXPECT_EQ(manager_.FindControl(Point{5, 5}), Find(L"btn"));
  // The disabled button's centre resolves to its row, which is item 0 of root.
  EXPECT_EQ(manager_.FindControl(Centre(L"off")), Find(L"root")->AsContainer()->GetItemAt(0))
      << "a disabled control is passed over";
  EXPECT_EQ(manager_.FindControl(Point{5, 30}), Find(L"page0btn"));
  static_cast<CTabLayoutUI*>(Find(L"tab"))->SelectItem(1);
  manager_.UpdateLayout();
  // After the page switch, point 5,30 lands on the label of page 1.
  EXPECT_EQ(manager_.FindControl(Point{5, 30}), Find(L"page1")) << "the hidden page is not hit";
  EXPECT_EQ(manager_.FindControl(Point{500, 5}), nullptr);
}

TEST_F(WindowManagerTest, MouseDrivesHotPushedFocusAndClick) {
  auto* btn = static_cast<CButtonUI*>(Find(L"btn"));
  manager_.OnMouseMove(Centre(L"btn"));
  EXPECT_TRUE(btn->IsHot());
  manager_.OnButtonDown(Centre(L"btn"));
  EXPECT_TRUE(btn->IsPushed());
  EXPECT_EQ(manager_.GetFocus(), btn);
  manager_.OnButtonUp(Centre(L"btn"));
  EXPECT_FALSE(btn->IsPushed());
  // The press gives the focus first, so setfocus comes before the click that the release sends.
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"setfocus:btn:0:0", "click:btn:0:0"}));

  // Released elsewhere: no click.
  manager_.OnButtonDown(Centre(L"btn"));
  // Leaving the button while pressed clears both pushed and hot, and the later release sends
  // nothing.
  manager_.OnMouseMove(Centre(L"lbl"));
  EXPECT_FALSE(btn->IsPushed());
  EXPECT_FALSE(btn->IsHot());
  manager_.OnButtonUp(Centre(L"lbl"));
  EXPECT_TRUE(recorder_.Take().empty());

  // Disabled: nothing.
  manager_.OnButtonDown(Centre(L"off"));
  manager_.OnButtonUp(Centre(L"off"));
  EXPECT_TRUE(recorder_.Take().empty());

  // Keyboard activation of the focused button.
  manager_.OnKeyDown(Key::kSpace);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"click:btn:0:0"}));
}

TEST_F(WindowManagerTest, CheckBoxClickTogglesAndReportsTheChange) {
  auto* cb = static_cast<CCheckBoxUI*>(Find(L"cb"));
  manager_.OnButtonDown(Centre(L"cb"));
  manager_.OnButtonUp(Centre(L"cb"));
  EXPECT_TRUE(cb->IsSelected());
  // The order is setfocus, then click, then selectchanged.
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"setfocus:cb:0:0", "click:cb:0:0", "selectchanged:cb:0:0"}));
  // Selecting an already selected box sends nothing.
  cb->Selected(true);
  EXPECT_TRUE(recorder_.Take().empty()) << "unchanged state sends nothing";
  // The second argument false changes the state silently. Selecting again then reports the change.
  cb->Selected(false, false);
  EXPECT_TRUE(recorder_.Take().empty()) << "programmatic change without notification";
  cb->Selected(true);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"selectchanged:cb:0:0"}));
}

TEST_F(WindowManagerTest, TabSelectOnlyOnChange) {
  auto* tab = static_cast<CTabLayoutUI*>(Find(L"tab"));
  // SelectItem returns true only when the index changes, and only then sends tabselect with the
  // new index as wParam.
  EXPECT_FALSE(tab->SelectItem(0));
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_TRUE(tab->SelectItem(1));
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"tabselect:tab:1:0"}));
  EXPECT_FALSE(tab->SelectItem(1));
  EXPECT_TRUE(recorder_.Take().empty());
}

TEST_F(WindowManagerTest, SenderHandlerRunsBeforeReceivers) {
  std::vector<std::string> order;
  Find(L"btn")->SetNotifyHandler([&](NotifyMsg&) { order.push_back("handler"); });
  struct Second : INotifyUI {
    std::vector<std::string>* order;
    void Notify(NotifyMsg&) override { order->push_back("receiver"); }
  } second;
  second.order = &order;
  // The recorder is removed so only the handler and the second receiver record.
  manager_.RemoveNotifier(&recorder_);
  manager_.AddNotifier(&second);
  manager_.SendNotify(Find(L"btn"), L"install");
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "receiver"}));
  manager_.RemoveNotifier(&second);
}

TEST_F(WindowManagerTest, QueuedNotificationsWaitForTheLoop) {
  int wakeups = 0;
  manager_.SetAsyncWakeup([&] { ++wakeups; });
  CControlUI* root = Find(L"root");
  // The fifth argument true queues the notification for DrainNotifications instead of delivering
  // it now.
  manager_.SendNotify(root, L"checknet", 1, 0, true);
  manager_.SendNotify(root, L"checknet", 2, 0, true);
  // With the sixth argument false, a later send of the same type replaces the queued values, so
  // three records remain and the delivered "other" carries 4.
  manager_.SendNotify(root, L"other", 3, 0, true, false);
  manager_.SendNotify(root, L"other", 4, 0, true, false);  // updates the queued one
  // The wake-up fires once for the four sends, since the queue was already pending after the
  // first.
  EXPECT_EQ(wakeups, 1);
  EXPECT_EQ(manager_.PendingNotifications(), 3u);
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_EQ(manager_.DrainNotifications(), 3u);
  EXPECT_EQ(recorder_.Take(),
            (std::vector<std::string>{"checknet:root:1:0", "checknet:root:2:0", "other:root:4:0"}));

  // A worker may queue; the loop delivers on its own thread.
  std::thread worker([&] { manager_.SendNotify(root, L"checknet", 5, 0, true); });
  worker.join();
  // Once drained, the next queued record wakes the loop again, even from another thread.
  EXPECT_EQ(wakeups, 2);
  EXPECT_EQ(manager_.DrainNotifications(), 1u);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"checknet:root:5:0"}));
}

// Workers queue while the UI thread moves the pointer and drains only when
// woken, as the window's loop does: every record arrives once, in each
// worker's order, stamped with a pointer position the UI thread really set,
// and no wake-up is lost (a lost one leaves records waiting forever).
TEST_F(WindowManagerTest, WorkersQueueWhileTheLoopMovesThePointerAndDrains) {
  // 6 workers of 300 records each make 1800. wParam is w*300+i and lParam is w, so worker 2's
  // fifth record has wParam 604.
  constexpr int kWorkers = 6, kEach = 300;
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  std::atomic<int> wakeups{0};
  // The flag is set under m before notify_one, so a wake-up that arrives before the loop waits is
  // not missed.
  manager_.SetAsyncWakeup([&] {
    ++wakeups;
    {
      std::lock_guard lock(m);
      woken = true;
    }
    cv.notify_one();
  });
  struct Collector : INotifyUI {
    void Notify(NotifyMsg& msg) override {
      // Copies each "worker" message with its timestamp and pointer position, and drops the
      // others.
      if (msg.type == L"worker") got.push_back(msg);
    }
    std::vector<NotifyMsg> got;
  } collector;
  manager_.AddNotifier(&collector);

  CControlUI* root = Find(L"root");
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) manager_.SendNotify(root, L"worker", w * kEach + i, w, true);
    });
  }
  const Point points[] = {{3, 4}, {70, 90}};
  go = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::size_t delivered = 0;
  // Each turn moves the pointer between the two points, waits up to 1 ms for a wake-up and drains
  // only when woken. The deadline ends a run whose wake-up was lost.
  for (int turn = 0; delivered < std::size_t{kWorkers * kEach}; ++turn) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "records left undelivered: a wake-up was lost";
    manager_.OnMouseMove(points[turn % 2]);
    std::unique_lock lock(m);
    if (!cv.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(1), [&] { return woken; }))
      continue;
    woken = false;
    // Unlocked before draining so workers calling the wake-up during delivery do not wait on m.
    lock.unlock();
    delivered += manager_.DrainNotifications();
  }
  for (std::thread& t : workers) t.join();
  manager_.RemoveNotifier(&collector);

  ASSERT_EQ(collector.got.size(), std::size_t{kWorkers * kEach});
  // At most one wake-up per record.
  EXPECT_LE(wakeups.load(), kWorkers * kEach);
  std::map<std::intptr_t, std::uintptr_t> next;
  std::map<std::intptr_t, std::uint64_t> lastStamp;
  for (const NotifyMsg& msg : collector.got) {
    // next counts each worker's records, so worker w's n-th delivered record must carry w*300+n.
    EXPECT_EQ(msg.wParam, msg.lParam * kEach + next[msg.lParam]++) << "a worker's records keep their order";
    EXPECT_GE(msg.timestamp, lastStamp[msg.lParam]);
    lastStamp[msg.lParam] = msg.timestamp;
    // A default Point{} is accepted for records queued before the first pointer move.
    EXPECT_TRUE(msg.mouse == points[0] || msg.mouse == points[1] || msg.mouse == Point{})
        << msg.mouse.x << "," << msg.mouse.y;
  }
}

TEST_F(WindowManagerTest, TimersPerControlAndId) {
  TimerLog host;
  manager_.SetTimerHost(&host);
  CControlUI* root = Find(L"root");
  CControlUI* lbl = Find(L"lbl");
  EXPECT_TRUE(manager_.SetTimer(root, 10, 3000));
  // A second SetTimer on a running timer keeps 3000 and logs nothing.
  EXPECT_TRUE(manager_.SetTimer(root, 10, 50));  // running: the period stays
  EXPECT_EQ(manager_.FindTimer(root, 10)->elapse, 3000u);
  EXPECT_TRUE(manager_.SetTimer(lbl, 10, 30));
  const unsigned rootNative = manager_.FindTimer(root, 10)->nativeId;
  const unsigned lblNative = manager_.FindTimer(lbl, 10)->nativeId;
  // Each control's timer gets its own native id even when the timer ids are the same.
  EXPECT_NE(rootNative, lblNative);

  EXPECT_TRUE(manager_.OnNativeTimer(rootNative));
  // A native tick is delivered as "timer" with the timer id as wParam.
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"timer:root:10:0"}));
  EXPECT_TRUE(manager_.KillTimer(root, 10));
  // KillTimer keeps the entry and marks it killed, and a tick for it is then refused.
  EXPECT_TRUE(manager_.FindTimer(root, 10)->killed);
  EXPECT_FALSE(manager_.OnNativeTimer(rootNative));
  // Restarting a killed timer reuses its native id with the new period, as the log's last line
  // shows.
  EXPECT_TRUE(manager_.SetTimer(root, 10, 50));  // stopped: starts with the new period
  EXPECT_EQ(manager_.FindTimer(root, 10)->elapse, 50u);
  EXPECT_FALSE(manager_.KillTimer(root, 99));
  EXPECT_EQ(host.log, (std::vector<std::string>{"start " + std::to_string(rootNative) + " 3000",
                                                "start " + std::to_string(lblNative) + " 30",
                                                "stop " + std::to_string(rootNative),
                                                "start " + std::to_string(rootNative) + " 50"}));
  manager_.SetTimerHost(nullptr);
}

TEST_F(WindowManagerTest, NativeTimerIdsWrapAndSkipRunningOnes) {
  CControlUI* lbl = Find(L"lbl");
  // Timers 0 to 254 on one control hold every native id, so a 256th is refused.
  for (unsigned id = 0; id < 255; ++id) ASSERT_TRUE(manager_.SetTimer(lbl, id, 10));
  EXPECT_FALSE(manager_.SetTimer(lbl, 999, 10)) << "every native id is held";
  // KillTimers removes the entries, unlike KillTimer, so the freed ids can be handed out again.
  manager_.KillTimers(lbl);
  EXPECT_TRUE(manager_.GetTimers().empty());
  EXPECT_TRUE(manager_.SetTimer(lbl, 1, 10));
}

TEST_F(WindowManagerTest, InvalidationAccumulatesControlRectangles) {
  // Clears whatever setup left dirty.
  manager_.TakeDirtyRects();
  EXPECT_FALSE(manager_.IsDirty());
  Find(L"btn")->SetText(L"x");
  Find(L"lbl")->SetText(L"y");
  // The union of btn (0,0,30,20) and lbl (50,60,100,100) spans the whole 100x100 window.
  EXPECT_EQ(manager_.GetDirtyBounds(), (Rect{0, 0, 100, 100}));
  const auto rects = manager_.TakeDirtyRects();
  ASSERT_EQ(rects.size(), 2u);
  // The rectangles come back in the order they were invalidated.
  EXPECT_EQ(rects[0], Find(L"btn")->GetPos());
  EXPECT_EQ(rects[1], Find(L"lbl")->GetPos());
  Find(L"page0btn")->SetText(L"x");
  // The label on the hidden page adds no rectangle.
  Find(L"page1")->SetText(L"z");  // hidden page: nothing to repaint
  EXPECT_EQ(manager_.TakeDirtyRects(), (std::vector<Rect>{Find(L"page0btn")->GetPos()}));

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  Find(L"lbl")->SetBkColor(0xFF00FF00);
  // PaintDirty returns the rectangles it painted and clears the dirty state.
  const auto painted = manager_.PaintDirty(surface);
  EXPECT_EQ(painted, (std::vector<Rect>{Find(L"lbl")->GetPos()}));
  EXPECT_FALSE(manager_.IsDirty());
  cairo_surface_destroy(surface);
  // The one pending record is windowinit, still queued since setup.
  EXPECT_EQ(manager_.DrainNotifications(), 1u);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"windowinit:root:0:0"}));
}

TEST_F(WindowManagerTest, FocusAndEditing) {
  auto* edit = static_cast<CEditUI*>(Find(L"edit"));
  manager_.SetFocus(Find(L"lbl"));
  // A label cannot take the focus, so nothing holds it.
  EXPECT_EQ(manager_.GetFocus(), nullptr) << "a label takes no focus";
  manager_.OnButtonDown(Centre(L"edit"));
  manager_.OnButtonUp(Centre(L"edit"));
  EXPECT_TRUE(edit->IsFocused());
  for (const wchar_t ch : std::wstring(L"D:\\安装")) manager_.OnChar(ch);
  manager_.OnKeyDown(Key::kBack);
  // Back removes the last character typed.
  EXPECT_EQ(edit->GetText(), L"D:\\安");
  // Lowering the limit cuts the existing text to 3 characters, and further typing is refused.
  edit->SetMaxChars(3);
  EXPECT_EQ(edit->GetText(), L"D:\\");
  manager_.OnChar(L'x');
  EXPECT_EQ(edit->GetText(), L"D:\\");
  recorder_.Take();

  // The edit is the last focusable control, so Tab wraps to btn.
  manager_.OnKeyDown(Key::kTab);
  EXPECT_EQ(manager_.GetFocus(), Find(L"btn")) << "tab order follows the tree, wrapping";
  EXPECT_FALSE(edit->IsFocused());
  manager_.OnKeyDown(Key::kTab);
  EXPECT_EQ(manager_.GetFocus(), Find(L"cb")) << "the disabled button is passed over";
  manager_.SetFocus(Find(L"btn"));
  Find(L"btn")->SetVisible(false);
  // Hiding the focused control clears the focus.
  EXPECT_EQ(manager_.GetFocus(), nullptr) << "hiding the focused control drops the focus";
}

TEST_F(WindowManagerTest, HidingEndsHotAndPushedAndARelayoutHitTestsThePointerAgain) {
  auto* tab = static_cast<CTabLayoutUI*>(Find(L"tab"));
  auto* pageBtn = static_cast<CButtonUI*>(Find(L"page0btn"));
  // Pressed on the page, then the page goes: no hot or pushed look is left,
  // and the release elsewhere clicks nothing.
  manager_.OnButtonDown(Centre(L"page0btn"));
  ASSERT_TRUE(pageBtn->IsPushed());
  recorder_.Take();
  // Switching away from the pressed page clears hot, pushed and capture at once.
  tab->SelectItem(1);
  EXPECT_FALSE(pageBtn->IsHot());
  EXPECT_FALSE(pageBtn->IsPushed());
  EXPECT_EQ(manager_.GetCaptured(), nullptr);
  manager_.UpdateLayout();
  // Only the relayout hit-tests the pointer again, which finds the label of page 1.
  EXPECT_EQ(manager_.GetHot(), Find(L"page1")) << "the page now under the pointer";
  manager_.OnButtonUp(Centre(L"page0btn"));
  // The release after the switch sends no click; the page's button lost the focus before tabselect
  // was sent.
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"killfocus:page0btn:0:0", "tabselect:tab:1:0"}));

  // Back to the page with the pointer elsewhere: not hot.
  manager_.OnMouseMove(Centre(L"lbl"));
  tab->SelectItem(0);
  manager_.UpdateLayout();
  EXPECT_FALSE(pageBtn->IsHot());
  // Back to the page with the pointer on it: hot again without a move.
  manager_.OnMouseMove(Centre(L"page0btn"));
  // Switching away and back, then laying out, makes the button under the pointer hot without a
  // move.
  tab->SelectItem(1);
  tab->SelectItem(0);
  manager_.UpdateLayout();
  EXPECT_TRUE(pageBtn->IsHot());

  // Hiding a container holding the hot control.
  auto* btn = static_cast<CButtonUI*>(Find(L"btn"));
  manager_.OnMouseMove(Centre(L"btn"));
  ASSERT_TRUE(btn->IsHot());
  // Hiding the parent row ends the hot state of the control inside it.
  btn->GetParent()->SetVisible(false);
  EXPECT_FALSE(btn->IsHot());
  btn->GetParent()->SetVisible(true);
  manager_.UpdateLayout();
  EXPECT_TRUE(btn->IsHot());

  // A relayout that moves the control from under the pointer.
  btn->SetFixedWidth(10);
  manager_.UpdateLayout();
  EXPECT_FALSE(btn->IsHot());
  EXPECT_EQ(manager_.GetHot(), btn->GetParent()) << "the disabled button there is passed over";
  btn->SetFixedWidth(30);
  manager_.UpdateLayout();
  EXPECT_TRUE(btn->IsHot());

  // Disabling and enabling the control under the pointer.
  btn->SetEnabled(false);
  // Disabling clears hot, and enabling restores it with no pointer move.
  EXPECT_FALSE(btn->IsHot());
  btn->SetEnabled(true);
  EXPECT_TRUE(btn->IsHot());
}

TEST_F(WindowManagerTest, ControlsNotVisibleInTheTreeAskForNoRepaint) {
  auto* tab = static_cast<CTabLayoutUI*>(Find(L"tab"));
  tab->SelectItem(1);
  manager_.UpdateLayout();
  manager_.TakeDirtyRects();
  Find(L"page0btn")->SetText(L"hidden page");
  Find(L"page0btn")->Invalidate();
  // Invalidating a control on a hidden page leaves nothing dirty.
  EXPECT_FALSE(manager_.IsDirty()) << "a control on a hidden page";
  Find(L"btn")->GetParent()->SetVisible(false);
  manager_.UpdateLayout();
  manager_.TakeDirtyRects();
  Find(L"btn")->SetText(L"hidden row");
  static_cast<CCheckBoxUI*>(Find(L"cb"))->Selected(true);
  // Changes inside a hidden row, including a check box selection, add no rectangle.
  EXPECT_FALSE(manager_.IsDirty()) << "controls in a hidden container";
  Find(L"lbl")->Invalidate();
  EXPECT_EQ(manager_.TakeDirtyRects(), (std::vector<Rect>{Find(L"lbl")->GetPos()}));
}

TEST_F(WindowManagerTest, CaptionHitTestSeesDisabledControls) {
  const Point off = Centre(L"off");
  // The caption hit test returns disabled controls, which the input hit test passes over.
  EXPECT_EQ(manager_.FindControlForCaption(off), Find(L"off"));
  EXPECT_EQ(manager_.FindControl(off), Find(L"btn")->GetParent()) << "input passes a disabled control over";
  EXPECT_EQ(manager_.FindControlForCaption(Centre(L"btn")), Find(L"btn"));
  const Point onPage = Centre(L"page0btn");
  static_cast<CTabLayoutUI*>(Find(L"tab"))->SelectItem(1);
  manager_.UpdateLayout();
  // A hidden page is still skipped by the caption hit test.
  EXPECT_EQ(manager_.FindControlForCaption(onPage), Find(L"page1")) << "a hidden page is not seen";
  EXPECT_EQ(manager_.FindControlForCaption(Point{500, 5}), nullptr);
}

TEST_F(WindowManagerTest, KeyboardMovesTheFocusAndActivatesWithSpaceOnly) {
  // Focusable, enabled, visible controls in tree order: btn, cb, page0btn, edit.
  const std::vector<std::wstring> forward = {L"btn", L"cb", L"page0btn", L"edit", L"btn"};
  for (const std::wstring& name : forward) {
    // With no focus, the first Tab goes to btn, and the fifth wraps back to it.
    EXPECT_TRUE(manager_.OnKeyDown(Key::kTab));
    EXPECT_EQ(manager_.GetFocus(), Find(name.c_str())) << Platform::WideToUtf8(name);
  }
  for (const wchar_t* name : {L"edit", L"page0btn", L"cb", L"btn", L"edit"}) {
    // Shift+Tab walks backwards, and from btn it wraps to edit.
    EXPECT_TRUE(manager_.OnKeyDown(Key::kTab, Modifier::kShift));
    EXPECT_EQ(manager_.GetFocus(), Find(name)) << Platform::WideToUtf8(name);
  }
  recorder_.Take();

  manager_.SetFocus(Find(L"cb"));
  recorder_.Take();
  // OnKeyDown returns false for keys it leaves to the window, with no notification.
  EXPECT_FALSE(manager_.OnKeyDown(Key::kReturn)) << "Enter has no default action";
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_TRUE(manager_.OnKeyDown(Key::kSpace));
  EXPECT_TRUE(static_cast<CCheckBoxUI*>(Find(L"cb"))->IsSelected());
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"click:cb:0:0", "selectchanged:cb:0:0"}));
  manager_.SetFocus(Find(L"btn"));
  recorder_.Take();
  EXPECT_FALSE(manager_.OnKeyDown(Key::kReturn));
  EXPECT_FALSE(manager_.OnKeyDown(Key::kEscape)) << "left to the window";
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_TRUE(manager_.OnKeyDown(Key::kSpace));
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"click:btn:0:0"}));

  // Keyboard mode: on with a key, off with a press; only then is the mark shown.
  EXPECT_TRUE(manager_.IsKeyboardMode());
  EXPECT_TRUE(manager_.IsFocusMarkShown(Find(L"btn")));
  manager_.OnButtonDown(Centre(L"cb"));
  manager_.OnButtonUp(Centre(L"cb"));
  EXPECT_FALSE(manager_.IsKeyboardMode());
  EXPECT_FALSE(manager_.IsFocusMarkShown(Find(L"cb")));
}

TEST_F(WindowManagerTest, PointerShapeFollowsWhatIsUnderThePointer) {
  SkinTest::RecordingHost host;
  manager_.SetWindowHost(&host);
  // The host records a shape only when it changes, so two moves over btn give one Hand.
  manager_.OnMouseMove(Centre(L"btn"));
  manager_.OnMouseMove(Centre(L"btn"));
  manager_.OnMouseMove(Centre(L"edit"));
  manager_.OnMouseMove(Centre(L"lbl"));
  EXPECT_EQ(host.shapes, (std::vector<CursorShape>{CursorShape::Hand, CursorShape::IBeam, CursorShape::Arrow}));
  host.shapes.clear();

  // The control under the pointer is enabled, then disabled again.
  manager_.OnMouseMove(Centre(L"off"));
  Find(L"off")->SetEnabled(true);
  Find(L"off")->SetEnabled(false);
  // A read-only edit takes no text.
  manager_.OnMouseMove(Centre(L"edit"));
  // Making the edit read-only under the pointer switches from IBeam back to Arrow.
  static_cast<CEditUI*>(Find(L"edit"))->SetReadOnly(true);
  EXPECT_EQ(host.shapes, (std::vector<CursorShape>{CursorShape::Hand, CursorShape::Arrow, CursorShape::IBeam,
                                                   CursorShape::Arrow}));
  host.shapes.clear();

  // While captured the pressed control keeps its shape; the release shows what is under the pointer.
  static_cast<CEditUI*>(Find(L"edit"))->SetReadOnly(false);
  host.shapes.clear();
  manager_.OnButtonDown(Centre(L"btn"));
  manager_.OnMouseMove(Centre(L"edit"));
  // While btn holds the capture, moving over the edit keeps Hand.
  EXPECT_EQ(host.shapes, (std::vector<CursorShape>{CursorShape::Hand}));
  manager_.OnButtonUp(Centre(L"edit"));
  // The release ends the capture and shows the edit's IBeam.
  EXPECT_EQ(host.shapes, (std::vector<CursorShape>{CursorShape::Hand, CursorShape::IBeam}));
  manager_.SetWindowHost(nullptr);
}

TEST_F(WindowManagerTest, DestroyedControlsLeaveNoTrace) {
  CControlUI* lbl = Find(L"lbl");
  manager_.SetTimer(lbl, 1, 10);
  manager_.SendNotify(lbl, L"later", 0, 0, true);
  manager_.OnMouseMove(Centre(L"lbl"));
  EXPECT_EQ(manager_.GetHot(), lbl);
  // Removing the control clears its name, its hot state, its timers and the notification it
  // queued.
  ASSERT_TRUE(lbl->GetParent()->AsContainer()->Remove(lbl));
  EXPECT_EQ(manager_.FindControl(L"lbl"), nullptr);
  EXPECT_EQ(manager_.GetHot(), nullptr);
  EXPECT_TRUE(manager_.GetTimers().empty());
  EXPECT_EQ(manager_.PendingNotifications(), 0u);

  // A control added later joins the name table.
  auto added = std::make_unique<CLabelUI>();
  added->SetName(L"late");
  // A control added after attach is registered under its name, and a rename moves the entry.
  CControlUI* raw = Find(L"root")->AsContainer()->Add(std::move(added));
  EXPECT_EQ(manager_.FindControl(L"late"), raw);
  raw->SetName(L"renamed");
  EXPECT_EQ(manager_.FindControl(L"late"), nullptr);
  EXPECT_EQ(manager_.FindControl(L"renamed"), raw);
}

}  // namespace
}  // namespace SkinUI
