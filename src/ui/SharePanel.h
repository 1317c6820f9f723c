#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/WorkQueue.h"
#include "ui/SegmentedControl.h"

class SignInWebView;
class SocialAccount;

// The share side of the search panel: the six-segment share control and its menu, the sign-in
// overlay (the web view of the `yolvi-signin` helper placed over the panel), the sign-in form
// (the Mastodon server's address; Bluesky's handle, app password and service), the post overlay
// with the status text and its counter (counting as the network counts), the sending with its failure alert, and
// log-out from one network. The panel that holds it says, through the Host functions, whether it is open, how to open
// or close the window area, which lyric lines are selected and how to blur itself.
//
// Main thread only. Every network request of the accounts, and the composing of the status (it
// may ask the link shortener), runs off the main thread; the window keeps drawing and the sync
// loop keeps showing lines meanwhile. Alerts are window-modal and never block the event loop.
class SharePanel : public QObject {
    Q_OBJECT
public:
    struct Host {
        // Whether the search panel is open.
        std::function<bool()> loaded;
        // Opens or closes the window area of the panel (the now-playing view's toggleSearchPanel).
        std::function<void()> toggleSearchPanel;
        // The lines of the lyrics list's selected rows in ascending row order, joined by line
        // feeds; none when no row is selected.
        std::function<std::optional<QString>()> excerpt;
        // Puts the blur on the panel's view, or takes it off.
        std::function<void(bool)> setBlurred;
    };

    // The segments of the share control, in order.
    enum Segment {
        TwitterSegment = 0,
        FacebookSegment = 1,
        Me2daySegment = 2,
        YozmSegment = 3,
        MastodonSegment = 4,
        BlueskySegment = 5,
    };

    // The log lines of the token save.
    static const QString tokensSavedLog;
    static const QString tokensNotSavedLog;
    // What the line under the share control says when the network gave no sign-in address.
    static QString noSignInAddressNotice();
    // ... when the keyring could not be read, so that no sign-in could be kept.
    static QString unreadableKeyringNotice();
    // The log line and the alert's text of a sign-in whose exchange failed.
    static const QString signInFailedLog;
    static QString signInFailedText();
    // What the sign-in form says of itself.
    static QString mastodonFormNote();
    static QString blueskyFormNote();
    // The alert of a log-out that could not remove the stored login.
    static QString logoutFailedTitle();
    static QString logoutFailedText();

    // `panelView` is the panel's view, whose area of the window the overlays cover; the share
    // control fills `shareArea`.
    SharePanel(QWidget* panelView, QWidget* shareArea, Host host, QObject* parent = nullptr);
    ~SharePanel() override;
    Q_DISABLE_COPY_MOVE(SharePanel)

    // The account of the share in progress, or null.
    std::shared_ptr<SocialAccount> socialAccount() const { return socialAccount_; }
    void setSocialAccount(std::shared_ptr<SocialAccount> control) { socialAccount_ = std::move(control); }

    // A new account for the network of the segment (null for any other value).
    static std::shared_ptr<SocialAccount> accountForSegment(int segment);

    // The share control (parented to the panel's view; the panel places it) and the one-line
    // notice under it.
    SegmentedControl* shareButton() const { return shareButton_; }
    QLabel* noticeLabel() const { return notice_; }

    // The share control's segment: an account of that network and its menu below the segment.
    void openShareMenu(int segment);
    // After a yes, the attached account's stored login is deleted.
    void askToLogOut();
    // Posts at once with a stored login, else signs in first.
    void shareQuickly();
    // The post view with a stored login, else the sign-in first.
    void startShare();
    void loadPostView();
    // The post view's button: its text posted.
    void postStatus();
    void share(const std::optional<QString>& text);
    // A finished load of the sign-in web view.
    void signInPageLoaded(bool ok, const QString& url, const QString& html);
    // The close button of any overlay: ends the share.
    void endShare();
    // The form's sign-in button: the server's registration and page (Mastodon) or the session
    // (Bluesky), in the background.
    void signInFormSubmitted();

    // What is on screen, for the window's tests and screenshots.
    QMenu* shareMenu() const { return menu_; }
    QWidget* signInOverlay() const { return signInOverlay_; }
    QWidget* postOverlay() const { return postOverlay_; }
    // The sign-in form and its parts while it is shown ("serverField" for Mastodon; "handleField",
    // "passwordField" and "serviceField" for Bluesky; "formNote", "signInButton").
    QWidget* signInForm() const { return formOverlay_; }
    QPlainTextEdit* statusTextView() const { return statusText_; }
    QLabel* counter() const { return counter_; }
    QPushButton* postButton() const { return postButton_; }
    QMessageBox* alert() const { return alert_; }
    // The sign-in web view, once a sign-in has started it.
    SignInWebView* webView() const { return webView_; }
    // Whether account work or composing is under way (tests wait for it to settle).
    bool busy() const { return pending_ > 0; }
    // The helper program the sign-in starts (tests point it at the build's helper).
    void setSignInProgram(const QString& program);

signals:
    // A post went out (true) or failed (false); for the window's tests.
    void posted(bool ok);

private:
    QWidget* makeOverlay();
    QWidget* makeCloseButton(QWidget* overlay, int x, int y);
    // The white rounded frame of a sign-in view (the web page's place or the form), `height` tall,
    // with the panel's shadow, and the overlay's close button over its top left corner.
    QWidget* makeFrame(QWidget* overlay, const QString& objectName, int height, const QString& styleSheet);
    void removeOverlays();
    void showNotice(const QString& text);
    void showSignIn(const QString& address);
    void showSignInForm();
    void showFormNote(const QString& text, bool problem);
    void finishSignIn(bool accessOk);
    void showPostView(const std::optional<QString>& status);
    void updateCounter();
    void showAlert(QMessageBox::Icon icon, const QString& title, const QString& text, const QStringList& buttons,
                   std::function<void(int)> answered, const QString& informativeText = QString());
    // Counts a step of account work or composing as under way until the returned function runs.
    std::function<void()> pendingStep();

    QPointer<QWidget> panelView_;
    Host host_;
    std::shared_ptr<SocialAccount> socialAccount_;
    SegmentedControl* shareButton_ = nullptr;
    QLabel* notice_ = nullptr;
    QPointer<QMenu> menu_;
    QPointer<QWidget> signInOverlay_;
    QPointer<QWidget> postOverlay_;
    QPointer<QWidget> formOverlay_;
    QPointer<QPlainTextEdit> statusText_;
    QPointer<QLabel> counter_;
    QPointer<QPushButton> postButton_;
    QPointer<QMessageBox> alert_;
    SignInWebView* webView_ = nullptr;
    QString signInProgram_;
    // The composer may wait for the link shortener: it runs here, one status at a time.
    WorkQueue composeQueue_{1};
    int pending_ = 0;
    // A load that matched is being exchanged; later loads wait until it is done.
    bool exchanging_ = false;
};
