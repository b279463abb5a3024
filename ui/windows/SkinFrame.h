// The installer's common window base: a skinned window built from one layout
// of the skin, with the drop shadow its layout asks for. Escape never closes
// it.
#pragma once

#include <string>

#include "ui/framework/WindowImplBase.h"
#include "ui/windows/WindowShadow.h"

// Where a window's layout comes from.
struct SkinFrameConfig {
  SkinUI::UILIB_RESOURCETYPE resourceKind = SkinUI::UILIB_RESOURCETYPE::ZipResource;
  int resourceId = 147;
  std::wstring skinFolder;
  std::wstring skinFile;
  std::wstring className;  // the skin file name without its extension
};

// The configuration of a layout in the skin resource.
SkinFrameConfig SkinLayout(const std::wstring& skinFile);

class CSkinFrame : public SkinUI::WindowImplBase {
 public:
  explicit CSkinFrame(SkinFrameConfig config);
  ~CSkinFrame() override;

  std::wstring GetWindowClassName() const override { return config_.className; }
  // Swallows Escape; everything else goes to the base filter.
  std::intptr_t MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               bool& handled) override;
  CWindowShadow& Shadow() { return shadow_; }

 protected:
  // Attaches the shadow when the layout says "showshadow".
  void OnWindowReady() override;
  std::wstring GetSkinFolder() const override { return config_.skinFolder; }
  std::wstring GetSkinFile() const override { return config_.skinFile; }
  SkinUI::UILIB_RESOURCETYPE GetResourceType() const override { return config_.resourceKind; }
  int GetResourceID() const override { return config_.resourceId; }

 private:
  void ConfigureShadow();

  SkinFrameConfig config_;
  CWindowShadow shadow_;
};
