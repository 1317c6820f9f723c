#pragma once

#include <QObject>
#include <QString>

class Application;

// What the running Yolvi offers on the session bus, so that desktop shortcuts and scripts can
// drive it and a second start can hand over to it:
//   name       org.yolvi.Yolvi (another settings file, YOLVI_CONFIG, is another instance and
//              gets a name of its own: org.yolvi.Yolvi.s<12 hex digits of its path's SHA-1>)
//   object     /org/yolvi/Yolvi
//   interface  org.yolvi.Yolvi
//     Show()               the window in front, unlocked
//     Hide()               the window hidden
//     ToggleSearchPanel()  what the panel button does: opens the search panel and searches, or
//                          closes it (nothing before a track is shown)
//     Quit()               ends Yolvi as the menu's 종료 does
//     ShiftOffset(int ms)  the playing track's lines earlier (positive) or later; gives the
//                          offset now in use, in ms
//     ResetOffset()        the lines back at their own times; gives 0
//     SetLocked(bool)      locks the window (clicks go through it) or unlocks it
//     MarkLyricsWrong()    "these are wrong": the timed lyrics shown are remembered as wrong for
//                          the playing track and the next source's are shown, or none; false
//                          when no timed lyrics are shown
//     Visible (bool, read) whether the window is shown
//     Locked (bool, read)  whether the window is locked
//     Offset (int, read)   the playing track's timing offset, in ms
// To add a method: a Q_SCRIPTABLE public slot below (its name as callers see it), calling the
// application controller; the README's list of methods says what it does.
class BusInterface : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.yolvi.Yolvi")
    Q_PROPERTY(bool Visible READ visible)
    Q_PROPERTY(bool Locked READ locked)
    Q_PROPERTY(int Offset READ offset)
public:
    static const QString objectPath;
    static const QString interfaceName;
    // The bus name of the instance that uses the current settings file.
    static QString serviceName();
    // The bus name of an instance started with YOLVI_CONFIG naming this file.
    static QString serviceNameFor(const QString& settingsFile);

    enum class Claim {
        Claimed, // this process is the instance: the object and the name are on the bus
        AlreadyTaken, // another instance has the name
        NoBus, // no session bus: the program runs alone, without the interface
    };

    explicit BusInterface(Application& application, QObject* parent = nullptr);
    ~BusInterface() override;
    Q_DISABLE_COPY_MOVE(BusInterface)

    // Puts the object on the session bus, then takes the name; whoever takes the name first is
    // the instance, so two programs started at once cannot both be it.
    Claim claim();
    // Asks the instance that has the name to show its window; false when it did not answer.
    static bool showRunningInstance();

    bool visible() const;
    bool locked() const;
    int offset() const;

public slots:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Hide();
    Q_SCRIPTABLE void SetLocked(bool locked);
    Q_SCRIPTABLE void ToggleSearchPanel();
    Q_SCRIPTABLE void Quit();
    Q_SCRIPTABLE int ShiftOffset(int milliseconds);
    Q_SCRIPTABLE int ResetOffset();
    Q_SCRIPTABLE bool MarkLyricsWrong();

private:
    Application& application_;
    bool registered_ = false;
};
