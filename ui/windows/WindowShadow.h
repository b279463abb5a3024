// The soft drop shadow of a frameless window. The window layer draws it in a
// transparent margin of the window's own surface while a compositing manager
// runs (without one there is no shadow at all), so it stays exactly behind
// its window, moves with it and takes no click. This object keeps its
// settings and state, computes the bitmap from the window's outline and
// follows the owner's messages to know when to recompute it.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/Geometry.h"
#include "ui/framework/MessageFilter.h"
#include "ui/windows/ShadowBitmap.h"

namespace SkinUI {
class CImage;
class WindowImplBase;
}  // namespace SkinUI

class CWindowShadow : public SkinUI::IMessageFilterUI {
 public:
  // Status bits.
  static constexpr unsigned kEnabled = 1;
  static constexpr unsigned kVisible = 2;
  static constexpr unsigned kOwnerVisible = 4;

  CWindowShadow() = default;
  ~CWindowShadow() override;
  CWindowShadow(const CWindowShadow&) = delete;
  CWindowShadow& operator=(const CWindowShadow&) = delete;

  // Once per process: shadows need the window layer; false without it, and
  // Create then does nothing.
  static bool Initialize();

  // Attaches the shadow to its owner and follows the owner's messages.
  void Create(SkinUI::WindowImplBase& owner);

  // Each refuses a value outside its range (false, nothing changes) and
  // updates a visible shadow at once.
  bool SetSize(int size);
  bool SetSharpness(int sharpness);
  bool SetDarkness(int darkness);
  bool SetPosition(int x, int y);
  bool SetColor(std::uint32_t color);
  // False when the image cannot be loaded (the computed shadow stays).
  bool SetImage(const std::wstring& image, const SkinUI::Rect& corner, const SkinUI::Rect& holeOffset);

  unsigned GetStatus() const { return status_; }
  const ShadowSettings& Settings() const { return settings_; }
  // The bitmap last handed to the window (empty before the first update).
  const ShadowBitmap& Bitmap() const { return bitmap_; }
  int Updates() const { return updates_; }

  // The owner's message hook: sees each message before the owner does.
  std::intptr_t MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               bool& handled) override;

 private:
  void Update();
  void Show();
  void Hide();
  void Detach();

  SkinUI::WindowImplBase* owner_ = nullptr;
  unsigned status_ = 0;
  ShadowSettings settings_;
  SkinUI::Size lastSize_;
  bool updatePending_ = false;
  std::shared_ptr<SkinUI::CImage> image_;
  SkinUI::Rect imageCorner_;
  SkinUI::Rect imageHoleOffset_;
  ShadowBitmap bitmap_;
  int updates_ = 0;
};
