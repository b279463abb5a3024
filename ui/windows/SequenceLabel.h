// A label whose background image runs through a numbered series of frames
// (element "SequenceLabel"): the progress page's animation.
#pragma once

#include "ui/framework/Label.h"
#include "ui/windows/SequenceAnimation.h"

class CSequenceLabelUI : public SkinUI::CLabelUI {
 public:
  static constexpr wchar_t kClassName[] = L"SequenceLabel";

  CSequenceLabelUI() = default;
  ~CSequenceLabelUI() override;

  std::wstring_view GetClass() const override;
  // This control for "SequenceLabel", "Label" and "Control"; null otherwise.
  void* GetInterface(std::wstring_view name);
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

  virtual void SetSequenceBkImage(std::wstring_view pattern) { animation_.SetPattern(pattern); }
  virtual const std::wstring& GetSequenceBkImage() const { return animation_.GetPattern(); }
  virtual void SetSequenceCount(int count) { animation_.SetCount(count); }
  virtual int GetSequenceCount() const { return animation_.GetCount(); }
  virtual void SetSequenceSpan(int span) { animation_.SetSpan(span); }
  virtual int GetSequenceSpan() const { return animation_.GetSpan(); }

  const CSequenceAnimation& Animation() const { return animation_; }
  CSequenceAnimation& Animation() { return animation_; }
  void Start() { animation_.Start(*this); }
  void Stop() { animation_.Stop(*this); }

 protected:
  void DoInit() override;
  void DoEvent(SkinUI::TEventUI& event) override;

 private:
  CSequenceAnimation animation_{30, false};
};
