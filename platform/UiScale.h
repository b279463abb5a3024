// The desktop's scale factor (device pixels per layout unit) as the window
// layer takes it: from GDK_SCALE, else from the X resource Xft.dpi / 96,
// else 1, unless the program was told one (-scale=). Only the honoured values
// are used: 1 to 3 in steps of 0.25.
#pragma once

#include <optional>
#include <string_view>

namespace Platform {

inline constexpr double kMinUiScale = 1.0;
inline constexpr double kMaxUiScale = 3.0;
inline constexpr double kUiScaleStep = 0.25;

// The honoured scale nearest to `scale` (halfway rounds up); 1 for NaN.
double NearestHonouredScale(double scale);

// A decimal number, white space around it allowed ("2", " 1.5", "144.0");
// nothing when the text is anything else.
std::optional<double> ParseScaleText(std::string_view text);

// The desktop's scale from the text of GDK_SCALE and of the resource Xft.dpi
// (either may be null): the first that holds a number, snapped; else 1.
double DesktopScale(const char* gdkScale, const char* xftDpi);

// Layout units to device pixels at the scale (halfway rounds up): where a
// window's edges, a surface's size and every painted rectangle's edges fall.
int ToDevicePixels(int units, double scale);
// The layout unit a device pixel belongs to: the one whose edges, taken to
// device pixels, enclose it. Pointer positions come back this way, so a
// click hits what is painted under it.
int ToLayoutUnit(int pixel, double scale);

}  // namespace Platform
