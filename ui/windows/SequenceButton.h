// A button whose background image runs through a numbered series of frames
// (element "SequenceButton"); while pushed its text can shift by an offset.
#pragma once

#include <cairo.h>

#include "ui/framework/Button.h"
#include "ui/windows/SequenceAnimation.h"

class CSequenceButtonUI : public SkinUI::CButtonUI {
 public:
  static constexpr wchar_t kClassName[] = L"SequenceButton";

  CSequenceButtonUI() = default;
  ~CSequenceButtonUI() override;

  std::wstring_view GetClass() const override;
  // This control for "SequenceButton", "Button", "Label" and "Control"; null otherwise.
  void* GetInterface(std::wstring_view name);
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  virtual void SetSequenceBkImage(std::wstring_view pattern) { animation_.SetPattern(pattern); }
  virtual const std::wstring& GetSequenceBkImage() const { return animation_.GetPattern(); }
  virtual void SetSequenceCount(int count) { animation_.SetCount(count); }
  virtual int GetSequenceCount() const { return animation_.GetCount(); }
  virtual void SetSequenceSpan(int span) { animation_.SetSpan(span); }
  virtual int GetSequenceSpan() const { return animation_.GetSpan(); }

  // Left, top, right and bottom insets of the text while the button is pushed.
  virtual const SkinUI::Rect& GetTextOffset() const { return textOffset_; }
  virtual void SetTextOffset(const SkinUI::Rect& offset);

  // Copies byte `sourceByte` (0-3) of every 32-bit pixel of `source` into byte
  // `destinationByte` of the same pixel of `destination`, keeping its other
  // bytes. Both must be 32-bit image surfaces of the same width and height.
  virtual bool CopyChannel(cairo_surface_t* source, cairo_surface_t* destination, int sourceByte,
                           int destinationByte);

  const CSequenceAnimation& Animation() const { return animation_; }
  CSequenceAnimation& Animation() { return animation_; }
  void Start() { animation_.Start(*this); }
  void Stop() { animation_.Stop(*this); }

 protected:
  void DoInit() override;
  void DoEvent(SkinUI::TEventUI& event) override;
  void PaintText(cairo_t* cr) override;

 private:
  CSequenceAnimation animation_{60, true};
  SkinUI::Rect textOffset_;
  // The pushed text colour, as set in the markup (the base keeps its own copy private).
  std::uint32_t pushedTextColor_ = 0;
};
