// The per-window manager, without the native window: it owns the control
// tree, the name table, fonts, the image cache, default attribute lists,
// window attributes, notification receivers and the dirty region, and
// delegates the notification queue, the timer table and the input routing to
// their own classes. The native window feeds input and timer expiries in and
// presents what Paint draws.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/framework/Control.h"
#include "ui/framework/Font.h"
#include "ui/framework/Image.h"
#include "ui/framework/ImageCache.h"
#include "ui/framework/InputRouter.h"
#include "ui/framework/Notify.h"
#include "ui/framework/NotifyQueue.h"
#include "ui/framework/SkinResources.h"
#include "ui/framework/TimerTable.h"
#include "ui/framework/WindowHost.h"

namespace SkinUI {

class CWindowManager {
 public:
  CWindowManager();
  ~CWindowManager();
  CWindowManager(const CWindowManager&) = delete;
  CWindowManager& operator=(const CWindowManager&) = delete;

  // The native window this manager serves, or none (off-screen).
  void SetWindowHost(IWindowHost* host) { host_ = host; }
  IWindowHost* GetWindowHost() const { return host_; }

  // Resources: the process-wide source unless another one is given.
  void SetResources(CSkinResources* resources) { resources_ = resources ? resources : &CSkinResources::Process(); }
  CSkinResources& GetResources() const { return *resources_; }
  const std::wstring& GetInstancePath() const { return instancePath_; }
  void SetInstancePath(std::wstring path) { instancePath_ = std::move(path); }

  // The tree. Attaching fills the name table and initialises every control;
  // the root always fills the client area.
  bool AttachDialog(std::unique_ptr<CControlUI> root);
  CControlUI* GetRoot() const { return root_.get(); }
  // Exact, case-sensitive; the first control attached under a name keeps it.
  CControlUI* FindControl(std::wstring_view name) const;
  // The topmost visible, enabled control at the point (an open overlay first):
  // where input goes.
  CControlUI* FindControl(Point pt) const;
  // The topmost visible control at the point, enabled or not: for the window's
  // caption test, so that a disabled button does not become a drag handle.
  CControlUI* FindControlForCaption(Point pt) const;
  // True when the control is part of this manager's attached tree.
  bool IsAttached(const CControlUI* control) const;

  // Window attributes ("size", "caption", ...); names the manager does not
  // know are kept as custom attributes.
  void SetWindowAttribute(std::wstring_view name, std::wstring_view value);
  std::optional<std::wstring> GetWindowCustomAttribute(std::wstring_view name) const;
  Size GetInitSize() const { return initSize_; }
  void SetInitSize(Size size);
  const Rect& GetCaptionRect() const { return caption_; }
  Size GetRoundCorner() const { return roundCorner_; }
  // The focus mark's colour ("focusbordercolor") and the text selection's
  // highlight ("selectedcolor").
  std::uint32_t GetFocusBorderColor() const { return focusBorderColor_; }
  std::uint32_t GetSelectedColor() const { return selectedColor_; }
  void SetFocusBorderColor(std::uint32_t argb) { focusBorderColor_ = argb; }
  void SetSelectedColor(std::uint32_t argb) { selectedColor_ = argb; }
  std::uint32_t GetDefaultFontColor() const { return defaultFontColor_; }
  std::uint32_t GetDefaultDisabledColor() const { return defaultDisabledColor_; }
  void SetDefaultFontColor(std::uint32_t argb) { defaultFontColor_ = argb; }
  void SetDefaultDisabledColor(std::uint32_t argb) { defaultDisabledColor_ = argb; }
  // The whole window is client area; the root is laid out over it.
  Size GetClientSize() const { return clientSize_; }
  void SetClientSize(Size size);

  // Fonts by index; -1 or an unknown index is the default font.
  void AddFont(int id, std::wstring face, int size, bool bold, bool underline, bool italic, bool isDefault);
  const CFont& GetFont(int id) const;
  const CFont& GetDefaultFont() const;

  // The scale of the surface the window is painted on: device pixels per
  // layout unit. Above 1 images come from their double-density entries;
  // each image is brought to the scale's density once, when it is loaded,
  // and the image cache's budget grows with the square of the scale.
  void SetScale(double scale);
  double GetScale() const { return scale_; }
  int GetImageScale() const { return scale_ > 1.0 ? 2 : 1; }

  // Images by name, decoded on first use and kept while they fit the cache's
  // budget (a missing image is remembered as missing).
  std::shared_ptr<CImage> GetImage(std::wstring_view name, std::uint32_t mask = 0);
  std::shared_ptr<CImage> AddImage(std::wstring_view name, std::wstring_view resType, std::uint32_t mask);
  // Forgets a decoded image; it is decoded again when it is next drawn.
  void RemoveImage(std::wstring_view name) { images_.Erase(name); }
  void RemoveAllImages() { images_.Clear(); }
  std::size_t ImageCacheSize() const { return images_.Size(); }

  // Default attribute lists by control class, applied before a control's own attributes.
  void AddDefaultAttributeList(std::wstring_view className, std::wstring_view list);
  const std::wstring* GetDefaultAttributeList(std::wstring_view className) const;

  // Notifications. Synchronous ones reach the sender's handler and every
  // receiver before SendNotify returns; they belong to the UI thread.
  // Asynchronous ones (async = true) may be sent from any thread: the record
  // is stamped with the clock and the last pointer position (read
  // atomically), queued under the queue's lock, and the wake-up function is
  // called once each time the queue goes from empty to not empty, on the
  // sending thread; the window's loop then calls DrainNotifications on the UI
  // thread. Without repeats a queued record of the same sender and type is
  // updated in place. Everything else here belongs to the UI thread.
  void AddNotifier(INotifyUI* receiver);
  void RemoveNotifier(INotifyUI* receiver);
  void SendNotify(NotifyMsg& msg, bool async = false, bool enableRepeat = true);
  void SendNotify(CControlUI* sender, std::wstring_view type, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                  bool async = false, bool enableRepeat = true);
  // The wake-up function must be safe to call from any thread.
  void SetAsyncWakeup(std::function<void()> wakeup);
  // Delivers every queued record; returns how many.
  std::size_t DrainNotifications();
  std::size_t PendingNotifications() const;

  // Timers per (control, id). Setting a running pair keeps its period; a
  // killed pair starts again with the new period.
  void SetTimerHost(ITimerHost* host) { timers_.SetHost(host); }
  bool SetTimer(CControlUI* control, unsigned id, unsigned elapseMs);
  bool KillTimer(CControlUI* control, unsigned id);
  void KillTimers(CControlUI* control);
  const std::vector<TimerRecord>& GetTimers() const { return timers_.Records(); }
  const TimerRecord* FindTimer(const CControlUI* control, unsigned id) const;
  // The native timer fired: the owning control gets a Timer event, which
  // sends "timer". False for an unknown or killed timer.
  bool OnNativeTimer(unsigned nativeId);

  // Mouse and keyboard, in client coordinates; `modifiers` holds Modifier
  // bits. A press outside an open overlay only closes the overlay. The key and
  // character entries return true when a control acted on the input (an open
  // list closed by Escape, a button activated by Space, Tab moving the focus):
  // the window then leaves the key alone. Enter has no default action.
  void OnMouseMove(Point pt);
  void OnMouseLeave();
  void OnButtonDown(Point pt, unsigned modifiers = 0);
  void OnButtonUp(Point pt, unsigned modifiers = 0);
  bool OnMouseWheel(Point pt, int notches);
  bool OnKeyDown(unsigned key, unsigned modifiers = 0);
  // A typed character (control characters are ignored by the controls).
  bool OnChar(wchar_t ch);
  // The native window gained or lost the keyboard focus (the edit's caret
  // blinks only while it has it; open overlays close when it is lost).
  void OnNativeFocus(bool focused);
  bool HasNativeFocus() const { return input_.HasNativeFocus(); }
  Point GetMousePos() const { return input_.MousePos(); }
  CControlUI* GetHot() const { return input_.Hot(); }
  CControlUI* GetCaptured() const { return input_.Captured(); }
  CControlUI* GetFocus() const { return input_.Focus(); }
  void SetFocus(CControlUI* control);
  // Moves the focus to the next (or previous) focusable, enabled, visible
  // control in tree order, wrapping.
  void FocusNext(bool forward = true);
  // Keyboard mode: on after a key press, off after a button press. The
  // focused control shows its focus mark only in keyboard mode.
  bool IsKeyboardMode() const { return input_.IsKeyboardMode(); }
  void SetKeyboardMode(bool on) { input_.SetKeyboardMode(on); }
  bool IsFocusMarkShown(const CControlUI* control) const;

  // Overlays (an open drop-down list): controls outside the tree, painted
  // after it above every control and hit before it. Their owner opens and
  // closes them; a Dismiss event asks it to close.
  void OpenOverlay(CControlUI* overlay);
  void CloseOverlay(CControlUI* overlay);
  bool HasOverlays() const { return !overlays_.empty(); }
  CControlUI* FindOverlay(Point pt) const;
  void DismissOverlays();

  // Invalidation and painting. Changes add rectangles to the dirty region;
  // a layout change relayouts the whole tree before the next paint.
  void Invalidate(const Rect& rc);
  void InvalidateAll();
  // The area of the control's focus mark, which lies around the control.
  void InvalidateFocusMark(const CControlUI* control);
  bool IsDirty() const;
  Rect GetDirtyBounds() const;
  std::vector<Rect> TakeDirtyRects();
  void NeedUpdate();
  bool IsUpdateNeeded() const { return needUpdate_; }
  void UpdateLayout();
  // Paints the tree where it meets `area` into the context (clipped to it).
  // The first paint queues "windowinit".
  void Paint(cairo_t* cr, const Rect& area);
  // Paints the dirty region into a surface of the client size and clears it;
  // returns the rectangles painted.
  std::vector<Rect> PaintDirty(cairo_surface_t* surface);

  // Called by controls.
  void InitControl(CControlUI* control);
  void RenameControl(CControlUI* control, std::wstring_view name);
  void ReapControl(CControlUI* control);
  void ControlHidden(CControlUI* control);
  // The control was enabled or disabled, or changed its pointer shape.
  void ControlStateChanged(CControlUI* control);

  // Milliseconds since system start, the clock of events and notifications.
  static std::uint64_t Now();

 private:
  void Deliver(NotifyMsg& msg);
  void PaintFocusMark(cairo_t* cr);

  CSkinResources* resources_;
  IWindowHost* host_ = nullptr;
  std::wstring instancePath_;
  std::unique_ptr<CControlUI> root_;
  std::unordered_map<std::wstring, CControlUI*> names_;

  Size initSize_;
  Size clientSize_;
  Rect caption_;
  Size roundCorner_;
  std::map<std::wstring, std::wstring, std::less<>> knownAttributes_;
  std::map<std::wstring, std::wstring, std::less<>> customAttributes_;
  std::uint32_t defaultFontColor_ = 0xFF000000;
  std::uint32_t defaultDisabledColor_ = 0xFFA7A6AA;
  std::uint32_t focusBorderColor_ = 0xFF3B6FD8;
  std::uint32_t selectedColor_ = 0xFFC5D9FF;

  double scale_ = 1.0;
  std::map<int, std::unique_ptr<CFont>> fonts_;
  std::unique_ptr<CFont> defaultFont_;
  CImageCache images_;
  std::map<std::wstring, std::wstring, std::less<>> defaultAttributes_;

  std::vector<INotifyUI*> notifiers_;
  CNotifyQueue queue_;
  CTimerTable timers_;
  CInputRouter input_{*this};
  std::vector<CControlUI*> overlays_;

  cairo_region_t* dirty_;
  bool needUpdate_ = false;
  bool firstPaint_ = true;
};

}  // namespace SkinUI
