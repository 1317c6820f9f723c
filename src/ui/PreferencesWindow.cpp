/*
 * Builds the preferences form on demand, fills it from the stored settings and the now-playing
 * view, and writes changes back as the user makes them. openWindow creates the widgets if there
 * are none and loads their values in ways that do not count as edits. Changes to the lyrics' look
 * pass through changeLook, which stores the new look, applies it to the view and shows it again in
 * the controls. Closing is noticed by the event filter, which lets the widgets go. The now-playing
 * view is read and changed throughout, so it has to outlive this object.
 */
#include "ui/PreferencesWindow.h"

#include <QColorDialog>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "core/LyricsTiming.h"
#include "platform/Settings.h"
#include "ui/Autostart.h"
#include "ui/LyricsTimingView.h"
#include "ui/NowPlayingView.h"
#include "ui/WindowLook.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;

const QString PreferencesWindow::defaultShareFormat = u"[tag] \"[lyrics]\" [name] - [artist] [youtube]"_s;

PreferencesWindow::PreferencesWindow(NowPlayingView* nowPlayingView, QObject* parent)
    : QObject(parent)
    , nowPlayingView_(nowPlayingView)
{
}

PreferencesWindow::~PreferencesWindow()
{
    // The window has no parent that would delete it. After a close the pointer is null, and
    // deleting null does nothing.
    delete window_.data();
}

void PreferencesWindow::buildWindow()
{
    window_ = new QWidget(nullptr, Qt::Dialog);
    // The window is a plain QWidget without a closeEvent of its own here, so its closing is caught
    // in eventFilter.
    window_->installEventFilter(this);
    window_->setWindowTitle(tr("환경설정"));
    window_->setMinimumWidth(460);

    slider_ = new QSlider(Qt::Horizontal, window_);
    // Whole steps stand for hundredths of opacity: position 80 is 0.8.
    slider_->setRange(0, sliderSteps);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setAccessibleName(tr("배경 투명도"));
    connect(slider_, &QSlider::valueChanged, this, &PreferencesWindow::changeSlider);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel(tr("투명"), window_));
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(new QLabel(tr("불투명"), window_));

    format_ = new QLineEdit(window_);
    format_->setPlaceholderText(defaultShareFormat);
    format_->setAccessibleName(tr("공유 형식"));
    // textEdited comes from the user's typing and not from setText, so openWindow can fill the
    // field without storing anything.
    connect(format_, &QLineEdit::textEdited, this, &PreferencesWindow::saveShareFormat);
    connect(format_, &QLineEdit::editingFinished, this, &PreferencesWindow::saveShareFormat);
    resetButton_ = new QPushButton(tr("기본값"), window_);
    resetButton_->setAutoDefault(false);
    connect(resetButton_, &QPushButton::clicked, this, &PreferencesWindow::resetShareFormat);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(format_, 1);
    formatRow->addWidget(resetButton_);

    auto* placeholders = new QLabel(
        tr("[name] 제목, [artist] 가수, [album] 앨범, [lyrics] 가사, [tag] 태그, [youtube] 동영상 링크"), window_);
    placeholders->setWordWrap(true);
    QFont small = placeholders->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    placeholders->setFont(small);

    autostart_ = new QCheckBox(tr("로그인 시 자동 실행"), window_);
    connect(autostart_, &QCheckBox::toggled, this, [this](bool on) {
        // A folder that cannot be written leaves the box showing what is really there.
        if (!Autostart::setEnabled(on)) {
            // Without the blocker setChecked would emit toggled and run this handler again.
            const QSignalBlocker blocker(autostart_);
            autostart_->setChecked(Autostart::enabled());
        }
    });

    // Which player to follow when several are on the bus: MPRIS names, comma-separated.
    auto playerList = [this](const QString& key, const QString& name) {
        auto* edit = new QLineEdit(window_);
        edit->setPlaceholderText(u"mpv, spotify"_s);
        edit->setAccessibleName(name);
        // The key is captured by value because the connection outlives the call that made it.
        // Storing waits for the end of editing, so a half-typed player name is not taken as a
        // setting.
        connect(edit, &QLineEdit::editingFinished, this, [edit, key] { Settings::setValue(key, edit->text()); });
        return edit;
    };
    preferredPlayers_ = playerList(u"preferredPlayers"_s, tr("선호하는 플레이어"));
    ignoredPlayers_ = playerList(u"ignoredPlayers"_s, tr("무시할 플레이어"));

    // How the lyrics show.
    const auto lookBox = [this](const QString& title, bool WindowLook::LyricsLook::*part) {
        auto* box = new QCheckBox(title, window_);
        // `part` names the flag this box controls and is copied into the connection. The inner
        // lambda may capture by reference, since changeLook calls it before returning.
        connect(box, &QCheckBox::toggled, this,
                [this, part](bool on) { changeLook([&](auto& look) { look.*part = on; }); });
        return box;
    };
    wordFill_ = lookBox(tr("부르는 만큼 단어별로 채우기"), &WindowLook::LyricsLook::wordFill);
    translation_ = lookBox(tr("번역 보기"), &WindowLook::LyricsLook::translation);
    romanization_ = lookBox(tr("로마자 읽기 보기"), &WindowLook::LyricsLook::romanization);
    romanizationInstead_ = lookBox(tr("번역 대신 로마자 읽기"), &WindowLook::LyricsLook::romanizationInstead);
    outline_ = lookBox(tr("글자 테두리"), &WindowLook::LyricsLook::outline);
    hideWhenIdle_ = lookBox(tr("재생 중이 아니거나 가사가 없으면 창 숨기기"), &WindowLook::LyricsLook::hideWhenIdle);
    font_ = new QFontComboBox(window_);
    font_->setAccessibleName(tr("글꼴"));
    // The family alone is taken from the chosen font; the size has its own control.
    connect(font_, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& font) { changeLook([&](auto& look) { look.fontFamily = font.family(); }); });
    fontSize_ = new QSpinBox(window_);
    fontSize_->setRange(8, 72);
    fontSize_->setSuffix(u" px"_s);
    fontSize_->setAccessibleName(tr("글자 크기"));
    connect(fontSize_, &QSpinBox::valueChanged, this,
            [this](int size) { changeLook([&](auto& look) { look.fontSize = size; }); });
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(font_, 1);
    fontRow->addWidget(fontSize_);
    auto* colourRow = new QHBoxLayout;
    const QString colourNames[3] = {tr("글자"), tr("부른 부분"), tr("배경")};
    for (int which = 0; which < 3; ++which) {
        auto* button = new QPushButton(colourNames[which], window_);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, which, name = colourNames[which]] {
            // The look is read at the click and not when the button is built, so the dialog starts
            // from the colour now in use.
            const WindowLook::LyricsLook look = nowPlayingView_->lyricsLook();
            const QColor current = which == 0 ? look.textColor : which == 1 ? look.sungColor : look.backgroundColor;
            // The call returns once the dialog is closed. A cancelled dialog gives an invalid
            // colour, and the old one stays.
            const QColor chosen = QColorDialog::getColor(current, window_, name);
            if (chosen.isValid())
                setColour(Colour(which), chosen);
        });
        // The index is the value of Colour: 0 text, 1 sung, 2 background. colourButton and
        // showLook rely on the same order.
        colourButtons_[which] = button;
        colourRow->addWidget(button);
    }
    colourRow->addStretch(1);
    auto* lookColumn = new QVBoxLayout;
    QCheckBox* const boxes[] = {wordFill_, translation_, romanization_, romanizationInstead_, outline_, hideWhenIdle_};
    for (QCheckBox* box : boxes)
        lookColumn->addWidget(box);
    timingAllowance_ = new QDoubleSpinBox(window_);
    timingAllowance_->setRange(0, LyricsTiming::maxAllowanceSeconds);
    timingAllowance_->setDecimals(2);
    timingAllowance_->setSingleStep(0.05);
    timingAllowance_->setSuffix(tr(" 초"));
    timingAllowance_->setAccessibleName(tr("싱크 맞추기 반응 시간"));
    timingAllowance_->setToolTip(tr("가사의 싱크를 직접 맞출 때 찍은 시간마다 빼는 시간"));
    // The number is stored as text with two decimals, matching the box's precision: 0.3 becomes
    // "0.30".
    connect(timingAllowance_, &QDoubleSpinBox::valueChanged, this,
            [](double seconds) { Settings::setValue(u"timingAllowance"_s, QString::number(seconds, 'f', 2)); });

    auto* form = new QFormLayout;
    form->addRow(tr("배경 투명도"), sliderRow);
    form->addRow(tr("공유 형식"), formatRow);
    form->addRow(QString(), placeholders);
    form->addRow(tr("선호하는 플레이어"), preferredPlayers_);
    form->addRow(tr("무시할 플레이어"), ignoredPlayers_);
    form->addRow(tr("가사"), lookColumn);
    form->addRow(tr("글꼴"), fontRow);
    form->addRow(tr("색"), colourRow);
    form->addRow(tr("싱크 맞추기 반응 시간"), timingAllowance_);
    auto* layout = new QVBoxLayout(window_);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(autostart_);
    layout->addStretch(1);
}

bool PreferencesWindow::eventFilter(QObject* watched, QEvent* event)
{
    // releaseWindow clears window_, so a further Close event of the same widget no longer matches
    // here. The event itself is passed on, and the close proceeds.
    if (watched == window_ && event->type() == QEvent::Close)
        releaseWindow();
    return QObject::eventFilter(watched, event);
}

// Runs inside the window's own Close event: it saves the unfinished player lists, forgets the
// controls and schedules the deletion.
void PreferencesWindow::releaseWindow()
{
    // A list still being edited is kept as the end of its editing would keep it.
    for (const auto& [key, edit] : {std::pair(u"preferredPlayers"_s, preferredPlayers_.data()),
                                    std::pair(u"ignoredPlayers"_s, ignoredPlayers_.data())}) {
        // A key that was never stored reads as an empty string, so a field left empty does not
        // create it.
        if (edit && edit->text() != Settings::value(key).toString())
            Settings::setValue(key, edit->text());
    }
    // Gone once the close has run its course; the next opening makes a new one.
    QWidget* window = window_;
    // The pointers are cleared by hand although they would clear themselves on deletion. The
    // widgets live on until the event loop deletes them, and an openWindow called before then must
    // build a new window instead of showing the dying one.
    window_ = nullptr;
    slider_ = nullptr;
    format_ = nullptr;
    resetButton_ = nullptr;
    autostart_ = nullptr;
    preferredPlayers_ = nullptr;
    ignoredPlayers_ = nullptr;
    for (QPointer<QCheckBox>* box : {&wordFill_, &translation_, &romanization_, &romanizationInstead_, &outline_})
        *box = nullptr;
    font_ = nullptr;
    fontSize_ = nullptr;
    for (QPointer<QPushButton>& button : colourButtons_)
        button = nullptr;
    // A plain delete here would destroy the widget while its Close event is still being handled.
    window->deleteLater();
}

double PreferencesWindow::sliderValue() const
{
    // Closed, the window's own opacity is what the slider would show.
    if (!slider_)
        return nowPlayingView_->window()->backgroundAlpha();
    // The cast comes before the division; in integers each position below 100 would give 0.
    return double(slider_->value()) / sliderSteps;
}

void PreferencesWindow::openWindow()
{
    // Made when first opened: most sessions never open it, and its widgets cost memory.
    if (!window_)
        buildWindow();
    {
        // Showing the stored values is not a move of the slider: nothing is stored here.
        const QSignalBlocker sliderBlocker(slider_);
        const QSignalBlocker autostartBlocker(autostart_);
        const QSignalBlocker allowanceBlocker(timingAllowance_);
        // Blocked above, since valueChanged would write the allowance back to the settings.
        timingAllowance_->setValue(LyricsTimingView::storedAllowance());
        // The slider starts where the window's opacity is, which is the stored value or 0.8 when
        // nothing is stored yet: a first touch must not make the window jump to transparent.
        slider_->setValue(int(std::lround(nowPlayingView_->window()->backgroundAlpha() * sliderSteps)));
        autostart_->setChecked(Autostart::enabled());
    }
    // Left outside the block above because showLook blocks the signals of its own controls.
    showLook();
    // setText does not emit editingFinished, so filling the lists stores nothing.
    preferredPlayers_->setText(Settings::value(u"preferredPlayers"_s).toString());
    ignoredPlayers_->setText(Settings::value(u"ignoredPlayers"_s).toString());
    // With nothing stored the field is left alone, and in a new window its placeholder shows the
    // default format.
    if (Settings::contains(u"shareFormat"_s))
        format_->setText(Settings::value(u"shareFormat"_s).toString());
    // These calls also serve a window that is already open, which is brought to the front and
    // given the focus.
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->update();
}

// Connected to valueChanged, so it runs for each step of a drag and the opacity follows live.
void PreferencesWindow::changeSlider()
{
    const double value = sliderValue();
    // The value is stored as text with six decimals: position 80 becomes "0.800000".
    Settings::setValue(u"alphaValue"_s, QString::asprintf("%f", value));
    WindowLook::applyOpacity(*nowPlayingView_, value);
}

// setText does not emit textEdited, so the store has to be done here. The window must be open,
// since the field is used directly.
void PreferencesWindow::resetShareFormat()
{
    format_->setText(defaultShareFormat);
    Settings::setValue(u"shareFormat"_s, defaultShareFormat);
}

void PreferencesWindow::saveShareFormat()
{
    Settings::setValue(u"shareFormat"_s, format_->text());
}

// Starts from the look the view has now, so the parts that `change` does not touch keep their
// values. The final showLook brings dependent controls in line, such as the box that needs the
// romanization to be on.
void PreferencesWindow::changeLook(const std::function<void(WindowLook::LyricsLook&)>& change)
{
    WindowLook::LyricsLook look = nowPlayingView_->lyricsLook();
    change(look);
    WindowLook::storeLyricsLook(look);
    nowPlayingView_->applyLyricsLook(look);
    showLook();
}

void PreferencesWindow::setColour(Colour which, const QColor& colour)
{
    if (!colour.isValid())
        return;
    // The conditional picks the member itself and not a copy, so the one assignment writes into
    // the look.
    changeLook([&](WindowLook::LyricsLook& look) {
        (which == Colour::Text       ? look.textColor
             : which == Colour::Sung ? look.sungColor
                                     : look.backgroundColor) = colour;
    });
}

QPushButton* PreferencesWindow::colourButton(Colour which) const
{
    // Null while the window is closed, like the other controls.
    return colourButtons_[int(which)];
}

void PreferencesWindow::showLook()
{
    // setColour may be called with no window open; the look is then stored and applied, with
    // nothing to refresh.
    if (!window_)
        return;
    const WindowLook::LyricsLook look = nowPlayingView_->lyricsLook();
    // The array keeps the signals blocked until the function returns. Without it the first
    // setChecked that changes a box would call changeLook, which calls this method again while the
    // other controls still hold old values.
    const QSignalBlocker blockers[] = {QSignalBlocker(wordFill_),     QSignalBlocker(translation_),
                                       QSignalBlocker(romanization_), QSignalBlocker(romanizationInstead_),
                                       QSignalBlocker(outline_),      QSignalBlocker(hideWhenIdle_),
                                       QSignalBlocker(font_),         QSignalBlocker(fontSize_)};
    wordFill_->setChecked(look.wordFill);
    translation_->setChecked(look.translation);
    romanization_->setChecked(look.romanization);
    romanizationInstead_->setChecked(look.romanizationInstead);
    // This choice has no effect to offer without the romanization. Disabling the box keeps its
    // check mark, so the choice is back when the romanization is.
    romanizationInstead_->setEnabled(look.romanization);
    outline_->setChecked(look.outline);
    hideWhenIdle_->setChecked(look.hideWhenIdle);
    // An empty family means that none was chosen. The box then shows the family the view's labels
    // use at this size, and the blocker keeps that from being stored as a choice.
    font_->setCurrentFont(
        QFont(look.fontFamily.isEmpty() ? NowPlayingView::labelFont(look.fontSize).family() : look.fontFamily));
    fontSize_->setValue(look.fontSize);
    // In the order of Colour, to match colourButtons_.
    const QColor colours[3] = {look.textColor, look.sungColor, look.backgroundColor};
    for (int which = 0; which < 3; ++which) {
        // Each button shows its colour as a small square.
        QPixmap swatch(14, 14);
        swatch.fill(colours[which]);
        colourButtons_[which]->setIcon(QIcon(swatch));
    }
}
