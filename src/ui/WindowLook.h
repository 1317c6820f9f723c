#pragma once

#include <QColor>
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

// How the lyrics show, each part a setting of its own:
struct LyricsLook {
    bool wordFill = true; // "wordFill": the line fills word by word as it is sung
    bool translation = true; // "showTranslation": its translation under it
    bool romanization = false; // "showRomanization": its Latin reading under that
    bool romanizationInstead = false; // "romanizationInstead": the reading in the translation's place
    bool outline = false; // "textOutline": a dark edge around each letter
    QString fontFamily; // "fontFamily": empty for the Nanum families
    int fontSize = 16; // "fontSize": the line being sung, in pixels (8 to 72)
    QColor textColor = Qt::white; // "textColor", "sungColor", "backgroundColor": #rrggbb
    QColor sungColor = QColor(255, 214, 90);
    QColor backgroundColor = Qt::black;
    bool hideWhenIdle = false; // "hideWhenIdle": hidden while paused, stopped or without lyrics

    bool operator==(const LyricsLook&) const = default;
};
// What the settings hold; a value that is not one (a colour that is no colour) is the default.
LyricsLook storedLyricsLook();
void storeLyricsLook(const LyricsLook& look);

} // namespace WindowLook
