/*
 * Checks the shared effects object and its static setters on a live label. The first test reads
 * the colours, filters and transitions straight from the single instance; the second hands them to
 * a widget and reads back what Qt then holds. A widget has a single graphics effect slot, so
 * filters and shadow take turns in it, and the steps on the label depend on that order.
 * Transitions are tracked apart from that slot, by name.
 */
#include <QGraphicsBlurEffect>
#include <QGraphicsColorizeEffect>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/Effects.h"

using namespace Qt::StringLiterals;

namespace {

TEST(EffectsTest, EachEffectIsMadeOnceWithItsNumbers)
{
    // These checks compare addresses, not values: two calls must give the very same lasting
    // object.
    Effects& effects = Effects::instance();
    EXPECT_EQ(&effects, &Effects::instance());
    EXPECT_EQ(&effects.greenColor(), &effects.greenColor());
    EXPECT_EQ(&effects.whiteColor(), &effects.whiteColor());
    EXPECT_EQ(&effects.copyTransition(), &effects.copyTransition());
    EXPECT_EQ(&effects.fadeTransition(), &effects.fadeTransition());
    EXPECT_EQ(&effects.blurFilter(), &effects.blurFilter());
    EXPECT_EQ(&effects.redFilter(), &effects.redFilter());

    EXPECT_EQ(effects.greenColor(), QColor::fromRgbF(0, 1, 0, 1));
    // "white" is opaque black.
    EXPECT_EQ(effects.whiteColor(), QColor::fromRgbF(0, 0, 0, 1));
    EXPECT_EQ(effects.copyTransition().name, u"copyMachine"_s);
    EXPECT_EQ(effects.copyTransition().kind, ViewTransition::Kind::CopyMachine);
    EXPECT_EQ(effects.copyTransition().durationMs, 1500);
    EXPECT_EQ(effects.copyTransition().easing.type(), QEasingCurve::InQuad);
    EXPECT_EQ(effects.fadeTransition().kind, ViewTransition::Kind::Fade);
    EXPECT_EQ(effects.blurFilter().name, u"blur"_s);
    EXPECT_EQ(effects.blurFilter().inputRadius, 8);
    EXPECT_EQ(effects.redFilter().name, u"red"_s);
    EXPECT_EQ(effects.redFilter().inputColor, QColor::fromRgbF(1, 0, 0));
}

TEST(EffectsTest, FiltersShadowsAndTransitionsOnAWidget)
{
    Effects& effects = Effects::instance();
    QLabel label(u"text"_s);
    label.resize(100, 40);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    Effects::setFilters(&label, &effects.blurFilter());
    auto* blur = qobject_cast<QGraphicsBlurEffect*>(label.graphicsEffect());
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->blurRadius(), 8);
    EXPECT_EQ(Effects::filterName(&label), u"blur"_s);
    Effects::setFilters(&label, &effects.redFilter());
    // Installing a new effect makes Qt delete the one before, so the blur pointer above must not
    // be read from here on.
    auto* red = qobject_cast<QGraphicsColorizeEffect*>(label.graphicsEffect());
    ASSERT_TRUE(red);
    EXPECT_EQ(red->color(), QColor(255, 0, 0));
    Effects::setFilters(&label, nullptr);
    EXPECT_FALSE(label.graphicsEffect());
    EXPECT_TRUE(Effects::filterName(&label).isEmpty());

    // The slot was emptied just before, so this call has to create a shadow; the next finds one in
    // place and only changes its colour, which the pointer comparison shows.
    Effects::setShadow(&label, effects.greenColor());
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(label.graphicsEffect());
    ASSERT_TRUE(shadow);
    Effects::setShadow(&label, effects.whiteColor());
    EXPECT_EQ(label.graphicsEffect(), shadow) << "the shadow is recoloured, not made again";
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0));

    // A transition covers the widget until it has run, then leaves nothing behind.
    Effects::addTransition(&label, effects.fadeTransition());
    label.setText(u"new"_s);
    EXPECT_EQ(Effects::runningTransition(&label), u"fade"_s);
    // The wait runs the event loop, which the animation needs to advance.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Effects::runningTransition(&label).isEmpty(); }, 3000));
    EXPECT_TRUE(label.findChildren<QWidget*>().isEmpty());

    // Not shown: nothing to animate.
    label.hide();
    Effects::addTransition(&label, effects.copyTransition());
    EXPECT_TRUE(Effects::runningTransition(&label).isEmpty());
}

} // namespace
