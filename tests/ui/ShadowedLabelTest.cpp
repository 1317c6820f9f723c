#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "ui/NowPlayingView.h"
#include "ui/ShadowedLabel.h"

using namespace Qt::StringLiterals;

namespace {

// A grey backdrop, on which both a dark shadow and white text show, holding one label.
struct Backdrop {
    explicit Backdrop(QLabel* label)
    {
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        widget.setPalette(palette);
        auto* layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        label->setParent(&widget);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setFont(NowPlayingView::labelFont(16));
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(text);
        label->setText(u"더 보고 싶다 (Shadow)"_s);
        layout->addWidget(label);
        widget.resize(300, 30);
    }
    QImage shot() { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    QWidget widget;
};

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return largest;
}

TEST(ShadowedLabel, ACrispShadowLooksLikeTheDropShadowEffect)
{
    auto* shadowed = new ShadowedLabel;
    shadowed->setShadow(QColor(0, 0, 0, 200), QPointF(0, 1), 0);
    Backdrop ours(shadowed);
    EXPECT_EQ(shadowed->graphicsEffect(), nullptr) << "a crisp shadow needs no effect";

    auto* plain = new QLabel;
    auto* effect = new QGraphicsDropShadowEffect(plain);
    effect->setColor(QColor(0, 0, 0, 200));
    effect->setOffset(0, 1);
    effect->setBlurRadius(0);
    plain->setGraphicsEffect(effect);
    Backdrop reference(plain);

    auto* bare = new QLabel;
    Backdrop unshadowed(bare);

    const QImage shot = ours.shot();
    EXPECT_LE(largestDifference(shot, reference.shot()), 24);
    EXPECT_GT(largestDifference(shot, unshadowed.shot()), 60) << "the shadow is drawn";
}

TEST(ShadowedLabel, ASoftShadowIsTheEffectAndGoesWhenCrispAgain)
{
    auto* label = new ShadowedLabel;
    Backdrop backdrop(label);
    label->setShadow(QColor(0, 0, 0, 200), QPointF(0, 0), 1);
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->blurRadius(), 1);
    EXPECT_EQ(effect->offset(), QPointF(0, 0));
    EXPECT_EQ(effect->color(), QColor(0, 0, 0, 200));
    EXPECT_FALSE(backdrop.shot().isNull());

    label->setShadow(QColor(0, 0, 0, 200), QPointF(0, 1), 0);
    EXPECT_EQ(label->graphicsEffect(), nullptr);
    EXPECT_EQ(label->shadowOffset(), QPointF(0, 1));
}

TEST(ShadowedLabel, TheNowPlayingLabelsFollowTheBackgroundOpacity)
{
    NowPlayingView controller;
    const auto labels = { controller.infoText1(), controller.infoText2(), controller.infoText3() };
    const QList<std::tuple<double, qreal, QPointF>> cases { { 0.8, 0, QPointF(0, 1) }, { 0.4, 0, QPointF(0, 1) },
                                                             { 0.39, 1, QPointF(0, 0) }, { 0, 1, QPointF(0, 0) } };
    for (const auto& [alpha, radius, offset] : cases) {
        controller.applyLabelShadow(alpha);
        for (QLabel* label : labels) {
            auto* shadowed = qobject_cast<ShadowedLabel*>(label);
            ASSERT_NE(shadowed, nullptr);
            EXPECT_EQ(shadowed->shadowBlurRadius(), radius) << alpha;
            EXPECT_EQ(shadowed->shadowOffset(), offset) << alpha;
            EXPECT_EQ(shadowed->graphicsEffect() != nullptr, radius > 0) << alpha;
        }
    }
}

} // namespace
