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
    if (!ok || std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

double storedOpacity()
{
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

} // namespace WindowLook
