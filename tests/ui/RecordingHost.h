// The native window's side of the manager, as a record: paint requests,
// pointer shapes and a clipboard of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/WindowHost.h"

namespace SkinTest {

struct RecordingHost : SkinUI::IWindowHost {
  void RequestPaint() override { ++paintRequests; }
  void SetCursorShape(SkinUI::CursorShape shape) override { shapes.push_back(shape); }
  std::wstring GetClipboardText() override { return clipboard; }
  void SetClipboardText(std::wstring_view text) override { clipboard = text; }

  int paintRequests = 0;
  std::vector<SkinUI::CursorShape> shapes;
  std::wstring clipboard;
};

}  // namespace SkinTest
