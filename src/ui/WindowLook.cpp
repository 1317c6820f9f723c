/*
 * Translates between the settings store and the window's look. Opacity is read from text, brought
 * into 0 to 1 and then applied to window and labels together. The lyrics look is read key by key
 * with the defaults of LyricsLook standing in for unusable values, and storing first reads it
 * again to find what changed.
 */
#include "ui/WindowLook.h"

#include <algorithm>
#include <cmath>

#include "platform/Settings.h"
#include "ui/NowPlayingView.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;

namespace WindowLook {

double opacityFromText(const std::optional<QString>& text)
{
    if (!text)
        return defaultOpacity;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    // The text "nan" parses as a number and would pass through the clamp unchanged, so it is
    // caught here.
    if (!ok || std::isnan(value))
        return 0;
    // "1.7" gives 1 and "-3" gives 0.
    return std::clamp(value, 0.0, 1.0);
}

double storedOpacity()
{
    // Absence is tested first, because a missing value would turn into an empty text, which parses
    // as no number and would give 0 instead of the default.
    if (!Settings::contains(u"alphaValue"_s))
        return opacityFromText(std::nullopt);
    return opacityFromText(Settings::value(u"alphaValue"_s).toString());
}

void applyOpacity(NowPlayingView& controller, double opacity)
{
    FloatingWindow* window = controller.window();
    window->setBackgroundAlpha(opacity);
    window->setHasShadow(opacity != 0);
    controller.applyLabelShadow(opacity);
}

LyricsLook storedLyricsLook()
{
    LyricsLook look;
    const auto flag = [](const QString& key, bool fallback) { return Settings::value(key, fallback).toBool(); };
    // A missing key gives an empty text, which is no valid colour, so it takes the same way to the
    // fallback as a malformed one.
    const auto colour = [](const QString& key, const QColor& fallback) {
        const QColor stored = QColor::fromString(Settings::value(key).toString());
        return stored.isValid() ? stored : fallback;
    };
    look.wordFill = flag(u"wordFill"_s, look.wordFill);
    look.translation = flag(u"showTranslation"_s, look.translation);
    look.romanization = flag(u"showRomanization"_s, look.romanization);
    look.romanizationInstead = flag(u"romanizationInstead"_s, look.romanizationInstead);
    look.outline = flag(u"textOutline"_s, look.outline);
    look.hideWhenIdle = flag(u"hideWhenIdle"_s, look.hideWhenIdle);
    look.fontFamily = Settings::value(u"fontFamily"_s).toString();
    bool ok = false;
    const int size = Settings::value(u"fontSize"_s).toInt(&ok);
    // A size out of range is ignored, not moved to the nearer end: a stored 100 leaves the default
    // 16.
    if (ok && size >= 8 && size <= 72)
        look.fontSize = size;
    look.textColor = colour(u"textColor"_s, look.textColor);
    look.sungColor = colour(u"sungColor"_s, look.sungColor);
    look.backgroundColor = colour(u"backgroundColor"_s, look.backgroundColor);
    return look;
}

void storeLyricsLook(const LyricsLook& look)
{
    // Only what differs from what is stored is written: every write flushes the file.
    const LyricsLook stored = storedLyricsLook();
    // The comparison is with the look as read, defaults included, so a key never stored stays
    // absent while its value equals the default.
    const auto store = [](const QString& key, const QVariant& value, bool changed) {
        if (changed)
            Settings::setValue(key, value);
    };
    store(u"wordFill"_s, look.wordFill, look.wordFill != stored.wordFill);
    store(u"showTranslation"_s, look.translation, look.translation != stored.translation);
    store(u"showRomanization"_s, look.romanization, look.romanization != stored.romanization);
    store(u"romanizationInstead"_s, look.romanizationInstead, look.romanizationInstead != stored.romanizationInstead);
    store(u"textOutline"_s, look.outline, look.outline != stored.outline);
    store(u"hideWhenIdle"_s, look.hideWhenIdle, look.hideWhenIdle != stored.hideWhenIdle);
    store(u"fontFamily"_s, look.fontFamily, look.fontFamily != stored.fontFamily);
    store(u"fontSize"_s, look.fontSize, look.fontSize != stored.fontSize);
    // name() gives #rrggbb without the alpha channel, so a colour's transparency is not kept.
    store(u"textColor"_s, look.textColor.name(), look.textColor != stored.textColor);
    store(u"sungColor"_s, look.sungColor.name(), look.sungColor != stored.sungColor);
    store(u"backgroundColor"_s, look.backgroundColor.name(), look.backgroundColor != stored.backgroundColor);
}

} // namespace WindowLook
