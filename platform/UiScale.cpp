#include "platform/UiScale.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Platform {

double NearestHonouredScale(double scale) {
  if (std::isnan(scale)) return kMinUiScale;
  if (scale <= kMinUiScale) return kMinUiScale;
  if (scale >= kMaxUiScale) return kMaxUiScale;
  return std::floor(scale / kUiScaleStep + 0.5) * kUiScaleStep;
}

std::optional<double> ParseScaleText(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // Decimal only: strtod would also take hexadecimal, "inf" and "nan".
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  // Beyond the range of a double it reads as infinite, which snaps like any large value.
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

double DesktopScale(const char* gdkScale, const char* xftDpi) {
  if (gdkScale) {
    if (const std::optional<double> scale = ParseScaleText(gdkScale)) return NearestHonouredScale(*scale);
  }
  if (xftDpi) {
    if (const std::optional<double> dpi = ParseScaleText(xftDpi)) return NearestHonouredScale(*dpi / 96.0);
  }
  return kMinUiScale;
}

int ToDevicePixels(int units, double scale) { return static_cast<int>(std::lround(units * scale)); }

// Unit u covers pixels [round(u * scale), round((u + 1) * scale)).
int ToLayoutUnit(int pixel, double scale) { return static_cast<int>(std::ceil((pixel + 0.5) / scale)) - 1; }

}  // namespace Platform
