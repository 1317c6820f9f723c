#pragma once

#include <QString>
#include <optional>

class NowPlayingView;

// The look of the now-playing window that the settings decide, shared by the application
// controller (at start) and the preferences (live, while the slider moves).
namespace WindowLook {

// The opacity the window starts with when nothing is stored.
inline constexpr double defaultOpacity = 0.8;

// The stored "alphaValue" (a decimal text such as "0.800000") as an opacity from 0 to 1: the
// default when absent, 0 when it is not a number, and a number outside 0..1 held at the nearer end.
double storedOpacity();
// The opacity from a stored text; none stands for "absent".
double opacityFromText(const std::optional<QString>& text);

// Background alpha, a window shadow exactly when the opacity is not 0, and the labels' shadow
// for that opacity.
void applyOpacity(NowPlayingView& controller, double opacity);

} // namespace WindowLook
