#pragma once

#include <QCheckBox>
#include <QFontComboBox>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/WindowLook.h"

class NowPlayingView;

// The preferences window: the opacity of the now-playing window's black background (live, stored
// as "alphaValue"), the share format from which a share's status text is made ("shareFormat",
// stored on every change) with a button that brings back the default, whether Yolvi starts
// at login, the reaction allowance taken off every stamp when timing lyrics by hand
// ("timingAllowance", seconds), and how the lyrics show (WindowLook::LyricsLook: the word fill, the translation, the
// Latin reading or the reading in the translation's place, an outline, the font and its size,
// the colours of the text, the sung part and the background), each stored and applied at once.
// Main thread only.
class PreferencesWindow : public QObject {
    Q_OBJECT
public:
    static const QString defaultShareFormat;
    // The slider's steps between transparent (0) and opaque (the maximum).
    static constexpr int sliderSteps = 100;

    explicit PreferencesWindow(NowPlayingView* nowPlayingView, QObject* parent = nullptr);
    ~PreferencesWindow() override;
    Q_DISABLE_COPY_MOVE(PreferencesWindow)

    // Shows the window in front with the stored values.
    void openWindow();
    // The slider moved (by the user or the keyboard): stores and applies its value.
    void changeSlider();
    // The reset button: the default share format, shown and stored.
    void resetShareFormat();
    // The format field's text changed, or its editing ended: the text is stored.
    void saveShareFormat();

    // The window and its controls; null until the window is opened and again once it is closed:
    // each opening makes it anew, so that a closed window holds nothing.
    QWidget* window() const { return window_; }
    QSlider* slider() const { return slider_; }
    QLineEdit* format() const { return format_; }
    QPushButton* resetButton() const { return resetButton_; }
    QCheckBox* autostartBox() const { return autostart_; }
    // The players preferred and ignored when several are on the bus ("preferredPlayers",
    // "ignoredPlayers", stored when their editing ends).
    QLineEdit* preferredPlayers() const { return preferredPlayers_; }
    QLineEdit* ignoredPlayers() const { return ignoredPlayers_; }
    QDoubleSpinBox* timingAllowance() const { return timingAllowance_; }

    // The lyrics' look controls.
    QCheckBox* wordFillBox() const { return wordFill_; }
    QCheckBox* translationBox() const { return translation_; }
    QCheckBox* romanizationBox() const { return romanization_; }
    QCheckBox* romanizationInsteadBox() const { return romanizationInstead_; }
    QCheckBox* outlineBox() const { return outline_; }
    QCheckBox* hideWhenIdleBox() const { return hideWhenIdle_; }
    QFontComboBox* fontBox() const { return font_; }
    QSpinBox* fontSizeBox() const { return fontSize_; }
    enum class Colour { Text, Sung, Background };
    // A colour chosen (the colour buttons ask with the platform's colour dialog): stored, applied.
    void setColour(Colour which, const QColor& colour);
    QPushButton* colourButton(Colour which) const;

    // The slider's position as an opacity from 0 to 1.
    double sliderValue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // The look as the controls show it, stored and applied.
    void changeLook(const std::function<void(WindowLook::LyricsLook&)>& change);
    void showLook();
    // Keeps what is typed into the player lists, then lets the window go.
    void releaseWindow();

    NowPlayingView* nowPlayingView_;
    QPointer<QWidget> window_;
    QPointer<QSlider> slider_;
    QPointer<QLineEdit> format_;
    QPointer<QPushButton> resetButton_;
    QPointer<QCheckBox> autostart_;
    QPointer<QLineEdit> preferredPlayers_;
    QPointer<QLineEdit> ignoredPlayers_;
    QPointer<QCheckBox> wordFill_;
    QPointer<QCheckBox> translation_;
    QPointer<QCheckBox> romanization_;
    QPointer<QCheckBox> romanizationInstead_;
    QPointer<QCheckBox> outline_;
    QPointer<QCheckBox> hideWhenIdle_;
    QPointer<QFontComboBox> font_;
    QPointer<QSpinBox> fontSize_;
    QPointer<QPushButton> colourButtons_[3];
    QPointer<QDoubleSpinBox> timingAllowance_;
};
