#include "ui/PreferencesWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Settings.h"
#include "ui/Autostart.h"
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
    delete window_.data();
}

void PreferencesWindow::buildWindow()
{
    window_ = new QWidget(nullptr, Qt::Dialog);
    window_->setWindowTitle(tr("환경설정"));
    window_->setMinimumWidth(460);

    slider_ = new QSlider(Qt::Horizontal, window_);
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
    connect(format_, &QLineEdit::textEdited, this, &PreferencesWindow::saveShareFormat);
    connect(format_, &QLineEdit::editingFinished, this, &PreferencesWindow::saveShareFormat);
    resetButton_ = new QPushButton(tr("기본값"), window_);
    resetButton_->setAutoDefault(false);
    connect(resetButton_, &QPushButton::clicked, this, &PreferencesWindow::resetShareFormat);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(format_, 1);
    formatRow->addWidget(resetButton_);

    auto* placeholders = new QLabel(tr("[name] 제목, [artist] 가수, [album] 앨범, [lyrics] 가사, [tag] 태그, [youtube] 동영상 링크"), window_);
    placeholders->setWordWrap(true);
    QFont small = placeholders->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    placeholders->setFont(small);

    autostart_ = new QCheckBox(tr("로그인 시 자동 실행"), window_);
    connect(autostart_, &QCheckBox::toggled, this, [this](bool on) {
        // A folder that cannot be written leaves the box showing what is really there.
        if (!Autostart::setEnabled(on)) {
            const QSignalBlocker blocker(autostart_);
            autostart_->setChecked(Autostart::enabled());
        }
    });

    // Which player to follow when several are on the bus: MPRIS names, comma-separated.
    auto playerList = [this](const QString& key, const QString& name) {
        auto* edit = new QLineEdit(window_);
        edit->setPlaceholderText(u"mpv, spotify"_s);
        edit->setAccessibleName(name);
        connect(edit, &QLineEdit::editingFinished, this, [edit, key] { Settings::setValue(key, edit->text()); });
        return edit;
    };
    preferredPlayers_ = playerList(u"preferredPlayers"_s, tr("선호하는 플레이어"));
    ignoredPlayers_ = playerList(u"ignoredPlayers"_s, tr("무시할 플레이어"));

    auto* form = new QFormLayout;
    form->addRow(tr("배경 투명도"), sliderRow);
    form->addRow(tr("공유 형식"), formatRow);
    form->addRow(QString(), placeholders);
    form->addRow(tr("선호하는 플레이어"), preferredPlayers_);
    form->addRow(tr("무시할 플레이어"), ignoredPlayers_);
    auto* layout = new QVBoxLayout(window_);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(autostart_);
    layout->addStretch(1);
}

double PreferencesWindow::sliderValue() const
{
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
        // The slider starts where the window's opacity is, which is the stored value or 0.8 when
        // nothing is stored yet: a first touch must not make the window jump to transparent.
        slider_->setValue(int(std::lround(nowPlayingView_->window()->backgroundAlpha() * sliderSteps)));
        autostart_->setChecked(Autostart::enabled());
    }
    preferredPlayers_->setText(Settings::value(u"preferredPlayers"_s).toString());
    ignoredPlayers_->setText(Settings::value(u"ignoredPlayers"_s).toString());
    if (Settings::contains(u"shareFormat"_s))
        format_->setText(Settings::value(u"shareFormat"_s).toString());
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->update();
}

void PreferencesWindow::changeSlider()
{
    const double value = sliderValue();
    Settings::setValue(u"alphaValue"_s, QString::asprintf("%f", value));
    WindowLook::applyOpacity(*nowPlayingView_, value);
}

void PreferencesWindow::resetShareFormat()
{
    format_->setText(defaultShareFormat);
    Settings::setValue(u"shareFormat"_s, defaultShareFormat);
}

void PreferencesWindow::saveShareFormat()
{
    Settings::setValue(u"shareFormat"_s, format_->text());
}
