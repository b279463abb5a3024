// The base of the installer's windows: a native window whose whole surface
// the framework paints from a layout of the skin. It builds the layout while
// the window is created, drags the window by its caption, keeps the rounded
// region, answers the default buttons and keys, and turns native messages
// into the window manager's input, paint and timer calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/LayoutBuilder.h"
#include "ui/framework/MessageFilter.h"
#include "ui/framework/NativeWindowHost.h"
#include "ui/framework/NotifyPump.h"
#include "ui/framework/WindowManager.h"
#include "ui/framework/WindowWnd.h"

namespace SkinUI {

// Where a window's layout comes from (the installer uses the skin resource).
enum class UILIB_RESOURCETYPE { File = 1, Zip = 2, Resource = 3, ZipResource = 4 };

// The private message that drains the manager's queue of asynchronous notifications.
inline constexpr unsigned kWakeupMessage = Platform::WM_APP + 1;

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  CWindowManager& GetManager() { return manager_; }
  // Filters see every message before the window; the window is its own first filter.
  void AddMessageFilter(IMessageFilterUI* filter);
  void RemoveMessageFilter(IMessageFilterUI* filter);

  // INotifyUI: clicks go to OnButtonClick.
  void Notify(NotifyMsg& msg) override;
  // IMessageFilterUI: Escape gets the default key response.
  std::intptr_t MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               bool& handled) override;
  // IDialogBuilderCallback: no controls of its own.
  std::unique_ptr<CControlUI> CreateControl(std::wstring_view className) override;

 protected:
  std::intptr_t HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void OnFinalMessage() override {}

  virtual void OnWindowReady() {}
  // "closebtn" closes (result 1), "minbtn" minimises, "maxbtn" maximises,
  // "restorebtn" restores.
  virtual void OnButtonClick(NotifyMsg& msg);
  virtual std::wstring GetSkinFolder() const = 0;
  virtual std::wstring GetSkinFile() const = 0;
  // Escape closes the window (result 1); true when the key was used.
  virtual bool ResponseDefaultKeyEvent(unsigned key);
  virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_RESOURCETYPE::File; }
  virtual std::wstring GetZIPFileName() const { return {}; }
  virtual int GetResourceID() const { return 0; }

  virtual std::intptr_t OnClose(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnDestroy(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnNcHitTest(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnMouseWheel(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnSize(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnChar(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnSysCommandMsg(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnCreate(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnKeyDown(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnKillFocus(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnSetFocus(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnLButtonDown(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnLButtonUp(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  virtual std::intptr_t OnMouseMove(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);
  // Messages the base does not know; `handled` keeps them from the default.
  virtual std::intptr_t HandleCustomMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                            bool& handled);

  CWindowManager manager_;

 private:
  void Paint();
  void ApplyRegion();
  // The layout could not be built: the process cannot go on without its window.
  [[noreturn]] void FailToLoadSkin();

  CNativeWindowHost host_;
  std::vector<IMessageFilterUI*> filters_;
};

}  // namespace SkinUI
