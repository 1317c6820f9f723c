#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "ui/FloatingWindow.h"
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

// A plain label shadowed by Qt's drop shadow effect: the look a ShadowedLabel's shadow is held to.
QLabel* effectShadowedLabel(const QColor& color, const QPointF& offset, qreal blurRadius)
{
    auto* plain = new QLabel;
    auto* effect = new QGraphicsDropShadowEffect(plain);
    effect->setColor(color);
    effect->setOffset(offset);
    effect->setBlurRadius(blurRadius);
    plain->setGraphicsEffect(effect);
    return plain;
}

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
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

    Backdrop reference(effectShadowedLabel(QColor(0, 0, 0, 200), QPointF(0, 1), 0));
    Backdrop unshadowed(new QLabel);

    const QImage shot = ours.shot();
    EXPECT_LE(largestDifference(shot, reference.shot()), 24);
    EXPECT_GT(largestDifference(shot, unshadowed.shot()), 60) << "the shadow is drawn";
}

TEST(ShadowedLabel, ASoftShadowLooksLikeTheDropShadowEffectWithoutOne)
{
    auto* label = new ShadowedLabel;
    Backdrop backdrop(label);
    label->setShadow(QColor(0, 0, 0, 200), QPointF(0, 0), 1);
    EXPECT_EQ(label->graphicsEffect(), nullptr) << "the halo is in the label's image, not an effect";
    EXPECT_EQ(label->shadowBlurRadius(), 1);
    EXPECT_EQ(label->shadowOffset(), QPointF(0, 0));
    EXPECT_EQ(label->shadowColor(), QColor(0, 0, 0, 200));

    Backdrop reference(effectShadowedLabel(QColor(0, 0, 0, 200), QPointF(0, 0), 1));
    Backdrop unshadowed(new QLabel);

    const QImage soft = backdrop.shot();
    EXPECT_LE(largestDifference(soft, reference.shot()), 24);
    EXPECT_GT(largestDifference(soft, unshadowed.shot()), 12) << "the halo is drawn";

    label->setShadow(QColor(0, 0, 0, 200), QPointF(0, 1), 0);
    EXPECT_EQ(label->graphicsEffect(), nullptr);
    EXPECT_EQ(label->shadowOffset(), QPointF(0, 1));
    EXPECT_GT(largestDifference(backdrop.shot(), soft), 40) << "the crisp shadow replaces the halo";
}

TEST(ShadowedLabel, TheImageIsMadeOncePerTextAndRepaintsOnlyDrawIt)
{
    auto* label = new ShadowedLabel;
    Backdrop backdrop(label);
    const QImage first = backdrop.shot();
    const int made = label->renderCount();
    EXPECT_GE(made, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backdrop.shot(), first);
    EXPECT_EQ(label->renderCount(), made) << "a repaint of the same text draws the image it has";

    // A new line, and back: each change of text is one image, and shows what it should.
    label->setText(u"다음 줄"_s);
    const QImage second = backdrop.shot();
    EXPECT_EQ(label->renderCount(), made + 1);
    EXPECT_GT(largestDifference(second, first), 60);
    label->setText(u"더 보고 싶다 (Shadow)"_s);
    EXPECT_LE(largestDifference(backdrop.shot(), first), 0);
    EXPECT_EQ(label->renderCount(), made + 2);

    // A new shadow, font or size makes the image again; the same shadow again does not.
    label->setShadow(QColor(0, 0, 0, 200), QPointF(0, 1), 0);
    backdrop.shot();
    EXPECT_EQ(label->renderCount(), made + 2);
    label->setShadow(QColor(0, 0, 0, 200), QPointF(0, 2), 0);
    backdrop.shot();
    EXPECT_EQ(label->renderCount(), made + 3);
    label->setFont(NowPlayingView::labelFont(20));
    backdrop.shot();
    EXPECT_EQ(label->renderCount(), made + 4);
    backdrop.widget.resize(320, 30);
    backdrop.shot();
    EXPECT_EQ(label->renderCount(), made + 5);

    // An empty label draws nothing and makes no image.
    label->clear();
    backdrop.shot();
    EXPECT_EQ(label->renderCount(), made + 5);
}

TEST(ShadowedLabel, ALineMeasuresAndLooksAsAPlainLabelsLine)
{
    // The label lays its text out once, for its size hint and every layer of its image: the hint
    // and the pixels must stay QLabel's, for every script and font, cut or not. (QLabel lays a
    // text out in the text's own direction and expands tabs; this label, as before, in the
    // window's direction and without: for those two only the hint is the same.)
    const struct {
        QString text;
        bool samePixels;
    } texts[] = {
        {u"줄 12 번째 가사"_s, true},
        {u"Mixed 한글 and 日本語 текст ελληνικά"_s, true},
        {u"trailing spaces  "_s, true},
        {u"  leading spaces"_s, true},
        {u"a & b"_s, true},
        {u"가나다라마바사아자차카타파하 가나다라마바사아자차카타파하 가나다라마바사아자차카타파하"_s, true},
        {u"two\nlines"_s, true},
        {QString(), true},
        {u"\u0645\u0631\u062d\u0628\u0627 right to left"_s, false},
        {u"tab\there"_s, false},
    };
    const struct {
        int pixelSize;
        Qt::Alignment alignment;
    } looks[] = {{16, Qt::AlignCenter}, {40, Qt::AlignCenter}, {15, Qt::AlignLeft | Qt::AlignVCenter}};
    for (const auto& look : looks) {
        for (const auto& [text, samePixels] : texts) {
            auto* shadowed = new ShadowedLabel;
            Backdrop ours(shadowed);
            shadowed->setShadow(Qt::transparent, QPointF(0, 0), 0);
            auto* plain = new QLabel;
            Backdrop reference(plain);
            for (QLabel* label : {static_cast<QLabel*>(shadowed), plain}) {
                label->setFont(NowPlayingView::labelFont(look.pixelSize));
                label->setAlignment(look.alignment);
                label->setText(text);
            }
            ours.widget.resize(300, 60);
            reference.widget.resize(300, 60);
            const QString what = u"size %1, align %2: \"%3\""_s.arg(look.pixelSize).arg(int(look.alignment)).arg(text);
            EXPECT_EQ(shadowed->sizeHint(), plain->sizeHint()) << what.toStdString();
            EXPECT_EQ(shadowed->minimumSizeHint(), plain->minimumSizeHint()) << what.toStdString();
            // Drawn through an image rather than straight onto the backdrop: a step of rounding.
            if (samePixels) {
                EXPECT_LE(largestDifference(ours.shot(), reference.shot()), 2) << what.toStdString();
            }
        }
    }
}

TEST(ShadowedLabel, TheLineBeforeIsTheImageTheLineAfterHad)
{
    NowPlayingView controller;
    FloatingWindow* window = controller.window();
    auto* before = qobject_cast<ShadowedLabel*>(controller.infoText1());
    auto* after = qobject_cast<ShadowedLabel*>(controller.infoText3());
    ASSERT_TRUE(before && after);
    const auto showLines = [&](const QString& a, const QString& b, const QString& c) {
        controller.setStringOnInfoText1(a, b, c);
        QCoreApplication::processEvents();
        return window->grab().toImage();
    };
    showLines(u"첫째 줄"_s, u"둘째 줄"_s, u"셋째 줄"_s);
    showLines(u"둘째 줄"_s, u"셋째 줄"_s, u"넷째 줄"_s);
    const int made = before->renderCount();
    const QImage shelved = showLines(u"셋째 줄"_s, u"넷째 줄"_s, u"다섯째 줄"_s);
    EXPECT_EQ(before->renderCount(), made) << "the line before takes the image the line after made";
    EXPECT_EQ(before->text(), u"셋째 줄"_s);

    // The same lines in a window of its own, whose labels make every image themselves.
    NowPlayingView fresh;
    fresh.setStringOnInfoText1(u"셋째 줄"_s, u"넷째 줄"_s, u"다섯째 줄"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(largestDifference(shelved, fresh.window()->grab().toImage()), 0);

    // A new look is never drawn from an image of the old one.
    controller.applyLabelShadow(0);
    showLines(u"넷째 줄"_s, u"다섯째 줄"_s, u"여섯째 줄"_s);
    const int remade = before->renderCount();
    showLines(u"다섯째 줄"_s, u"여섯째 줄"_s, u"일곱째 줄"_s);
    controller.applyLabelShadow(0.8);
    showLines(u"여섯째 줄"_s, u"일곱째 줄"_s, u"여덟째 줄"_s);
    EXPECT_EQ(before->renderCount(), remade + 2) << "the shadow changed in between";
}

TEST(ShadowedLabel, TheNowPlayingLabelsFollowTheBackgroundOpacity)
{
    NowPlayingView controller;
    const auto labels = {controller.infoText1(), controller.infoText2(), controller.infoText3()};
    const QList<std::tuple<double, qreal, QPointF>> cases{
        {0.8, 0, QPointF(0, 1)}, {0.4, 0, QPointF(0, 1)}, {0.39, 1, QPointF(0, 0)}, {0, 1, QPointF(0, 0)}};
    for (const auto& [alpha, radius, offset] : cases) {
        controller.applyLabelShadow(alpha);
        for (QLabel* label : labels) {
            auto* shadowed = qobject_cast<ShadowedLabel*>(label);
            ASSERT_NE(shadowed, nullptr);
            EXPECT_EQ(shadowed->shadowBlurRadius(), radius) << alpha;
            EXPECT_EQ(shadowed->shadowOffset(), offset) << alpha;
            EXPECT_EQ(shadowed->graphicsEffect(), nullptr) << alpha;
        }
    }
}

} // namespace
