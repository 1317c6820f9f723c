/*
 * Takes a share from the click on a network's segment to the posted status: a menu, a sign-in when
 * the account is not verified, a status composed on a queue, then the post. socialAccount_ stands
 * for the share going on. The steps of signing in, composing and posting remember their account
 * and drop their answer if socialAccount_ has changed meanwhile, so a late answer does not act on
 * another share. startShare() leads to a web page or a form, finishSignIn() joins the two ways,
 * and loadPostView() goes on to the editor or straight to share().
 */
#include "ui/SharePanel.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QToolButton>
#include <QTimer>
#include <QUrl>
#include <malloc.h>

#include "core/CurrentSong.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "social/BlueskyAccount.h"
#include "social/FacebookAccount.h"
#include "social/MastodonAccount.h"
#include "social/Me2dayAccount.h"
#include "social/OAuthAccount.h"
#include "social/SocialAccount.h"
#include "ui/PanelWidgets.h"
#include "ui/ShareTokenCapture.h"
#include "ui/SignInWebView.h"
#include "ui/Effects.h"

using namespace Qt::StringLiterals;
using PanelWidgets::fromBottom;

const QString SharePanel::tokensSavedLog = u"User tokens has been successfully saved."_s;
const QString SharePanel::tokensNotSavedLog = u"Something's wrong. User tokens has NOT been saved."_s;
// A function and not a constant, as tr() has to run after a translator is installed; the log texts
// are not translated and can be constants.
QString SharePanel::noSignInAddressNotice()
{
    return tr("로그인 페이지를 불러오지 못했습니다. 잠시 후 다시 시도하여 주십시오.");
}
QString SharePanel::unreadableKeyringNotice()
{
    return tr("키링을 읽을 수 없습니다 (잠겨 있거나 응답하지 않습니다). 키링을 연 뒤 다시 시도하여 주십시오.");
}
const QString SharePanel::signInFailedLog = u"The sign-in did not complete; nothing was saved."_s;
QString SharePanel::signInFailedText()
{
    return tr("로그인하지 못했습니다. 다시 시도하여 주십시오.");
}
QString SharePanel::logoutFailedTitle()
{
    return tr("로그아웃 실패");
}
QString SharePanel::logoutFailedText()
{
    return tr("키링을 바꿀 수 없어 저장된 로그인 정보를 지우지 못했습니다.\n키링을 연 뒤 다시 시도하여 주십시오.");
}
QString SharePanel::mastodonFormNote()
{
    return tr("계정이 있는 Mastodon 서버의 주소를 입력하여 주십시오. Yolvi 를 그 서버에 앱으로 등록하고, 서버의 "
              "로그인 페이지를 엽니다.");
}
QString SharePanel::blueskyFormNote()
{
    return tr(
        "계정 비밀번호가 아니라 앱 비밀번호를 입력하여 주십시오 (Bluesky 설정 > 개인정보 및 보안 > 앱 비밀번호에서 "
        "만듭니다). 앱 비밀번호는 저장하지 않습니다.");
}

namespace {

// The shadow of the web view and the status text, as of the panel's other views.
void addShadow(QWidget* widget)
{
    Effects::setShadow(widget, Effects::instance().whiteColor(), 4);
}

// The red state of the counter and the post button while the status is too long.
void setRed(QWidget* widget, bool red)
{
    Effects::setFilters(widget, red ? &Effects::instance().redFilter() : nullptr);
}

QFont statusFont(int pixelSize)
{
    QFont font(u"NanumGothic"_s);
    // In pixels and not points, to fit views that are placed by pixel.
    font.setPixelSize(pixelSize);
    return font;
}

// The status editor with a strip along its top that the text never enters: the counter of
// the characters left sits there, so that the two never overlap however long the status is.
class StatusTextEdit : public QPlainTextEdit {
public:
    StatusTextEdit(QWidget* parent, int topStrip)
        : QPlainTextEdit(parent)
    {
        // The margin keeps the text below the strip while it scrolls, too. setViewportMargins() is
        // protected, hence the subclass.
        setViewportMargins(0, topStrip, 0, 0);
    }
};

} // namespace

SharePanel::SharePanel(QWidget* panelView, QWidget* shareArea, Host host, QObject* parent)
    : QObject(parent)
    , panelView_(panelView)
    , host_(std::move(host))
    , signInProgram_(SignInWebView::defaultProgram())
{
    // The six segments share the width of the cover: short labels, the network's name in the tip.
    auto* control = new SegmentedControl({u"Tw"_s, u"Fb"_s, u"M2"_s, u"Yz"_s, u"Ma"_s, u"Bs"_s}, shareArea);
    control->setObjectName(u"shareButton"_s);
    // In the order of the labels above: the position is the segment's number, which
    // accountForSegment() also goes by. A label added without a name here would be read past the
    // end of this list.
    const QStringList names = {u"Twitter"_s, u"Facebook"_s, u"Me2day"_s, u"Yozm"_s, u"Mastodon"_s, u"Bluesky"_s};
    for (int segment = 0; segment < control->segmentCount(); ++segment)
        control->segment(segment)->setToolTip(tr("%1에 공유").arg(names[segment]));
    auto* row = new QHBoxLayout(shareArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(control);
    connect(control, &SegmentedControl::clicked, this, &SharePanel::openShareMenu);
    shareButton_ = control;

    notice_ = new QLabel(panelView);
    notice_->setObjectName(u"shareNotice"_s);
    notice_->setStyleSheet(u"color: white;"_s);
    notice_->setFont(statusFont(11));
    notice_->hide();
}

SharePanel::~SharePanel() = default;

void SharePanel::setSignInProgram(const QString& program)
{
    // Read when showSignIn() makes the web view, which happens once; a view that exists keeps the
    // program it was made with.
    signInProgram_ = program;
}

std::shared_ptr<SocialAccount> SharePanel::accountForSegment(int segment)
{
    switch (segment) {
    case TwitterSegment:
        return OAuthAccount::initForSocial(SocialTwitter);
    case FacebookSegment:
        return FacebookAccount::init();
    case Me2daySegment:
        return Me2dayAccount::init();
    case YozmSegment:
        return OAuthAccount::initForSocial(SocialYozm);
    case MastodonSegment:
        return MastodonAccount::init();
    case BlueskySegment:
        return BlueskyAccount::init();
    default:
        return nullptr;
    }
}

// Counts a background step as begun and returns what counts it as ended. It is called while the
// step's answer is being built, so the count is up before the step can answer. The result has to
// be run once for each step, as every run lowers the count by one. The guarded pointer makes a run
// after the panel's end do nothing.
std::function<void()> SharePanel::pendingStep()
{
    ++pending_;
    QPointer<SharePanel> self(this);
    return [self] {
        if (self)
            --self->pending_;
    };
}

// Choosing a segment replaces the account at once, before an entry is picked; closing the menu
// leaves it chosen.
void SharePanel::openShareMenu(int segment)
{
    notice_->hide();
    socialAccount_ = accountForSegment(segment);
    if (!socialAccount_)
        return;

    // Made anew each time, since the state of the logout entry is fixed here from the account
    // chosen.
    delete menu_;
    menu_ = new QMenu(u"ShareMenu"_s, panelView_);
    QAction* logout = menu_->addAction(tr("로그아웃..."));
    logout->setEnabled(socialAccount_->verified());
    if (socialAccount_->verified())
        connect(logout, &QAction::triggered, this, &SharePanel::askToLogOut);
    menu_->addSeparator();
    connect(menu_->addAction(tr("빠른 공유")), &QAction::triggered, this, &SharePanel::shareQuickly);
    connect(menu_->addAction(tr("공유...")), &QAction::triggered, this, &SharePanel::startShare);

    // Below the chosen segment of the share control.
    QAbstractButton* button = shareButton_->segment(segment);
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : panelView_->mapToGlobal(QPoint());
    menu_->popup(at);
}

void SharePanel::askToLogOut()
{
    if (!socialAccount_)
        return;
    showAlert(QMessageBox::Critical, tr("로그아웃"), tr("저장된 사용자 로그인 정보가 삭제됩니다."),
              {tr("확인"), tr("취소")}, [this](int answer) {
                  // Button 0 is 확인. The account is looked at again, since the share may have ended
                  // while the question was open.
                  if (answer != 0 || !socialAccount_)
                      return;
                  // The share ends now; the notice follows once the login is gone.
                  const std::shared_ptr<SocialAccount> account = std::move(socialAccount_);
                  // The move has emptied socialAccount_, so the panel's other methods no longer
                  // reach the login that is being deleted; the local pointer serves from here on.
                  account->deleteUserTokensInBackground([this, done = pendingStep()](bool removed) {
                      done();
                      if (!removed) {
                          showAlert(QMessageBox::Warning, logoutFailedTitle(), logoutFailedText(), {tr("확인")}, {});
                          return;
                      }
                      showAlert(QMessageBox::Information, tr("로그아웃 완료"),
                                tr("로그아웃이 완료되었습니다.\n공유를 다시 사용하시려면 로그인 하여 주십시오."),
                                {tr("확인")}, {});
                  });
              });
}

void SharePanel::shareQuickly()
{
    if (!socialAccount_)
        return;
    // Set ahead of both ways, because it is read only after composing: loadPostView() then posts
    // at once instead of opening the editor.
    socialAccount_->setFastShare(true);
    if (socialAccount_->verified())
        loadPostView();
    else
        startShare();
}

// Goes straight to the status when the account is verified. Otherwise it checks what would make a
// sign-in useless, then asks for a server or handle, or requests the address of the network's
// page. The blur put on here is taken off again by the ways that end early.
void SharePanel::startShare()
{
    if (!socialAccount_)
        return;
    notice_->hide();
    host_.setBlurred(true);
    if (socialAccount_->verified()) {
        loadPostView();
        return;
    }
    // A sign-in would be of no use: its login could not be kept, or it would go over plain http.
    std::optional<QString> problem;
    if (const auto setting = socialAccount_->insecureService())
        problem = SocialAccount::insecureServiceMessage(*setting);
    else if (socialAccount_->storedLogin() == SocialAccount::StoredLogin::Unreadable)
        problem = unreadableKeyringNotice();
    if (problem) {
        host_.setBlurred(false);
        showNotice(*problem);
        return;
    }
    // The open networks ask first: which server, or which handle with which app password.
    if (socialAccount_->social() == SocialMastodon || socialAccount_->social() == SocialBluesky) {
        showSignInForm();
        return;
    }
    // Held by the answer too, so that the account outlives a share that ends in the meantime.
    const std::shared_ptr<SocialAccount> account = socialAccount_;
    account->requestTokenInBackground([this, account, done = pendingStep()](std::optional<QString> address) {
        done();
        // The share may have ended, or another begun, while the network answered.
        if (account != socialAccount_)
            return;
        if (!address) {
            // The account stays attached; the user may try again from the share control.
            host_.setBlurred(false);
            showNotice(noSignInAddressNotice());
            return;
        }
        showSignIn(*address);
    });
}

// Comes from startShare() and from the Mastodon form, whose overlay it removes first. The overlay
// and its frame are only the background; the page is shown in the room of the frame.
void SharePanel::showSignIn(const QString& address)
{
    removeOverlays();
    QWidget* overlay = makeOverlay();
    signInOverlay_ = overlay;
    // The web view itself is the helper's window, placed where the overlay keeps room for it.
    QWidget* frame = makeFrame(overlay, u"webFrame"_s, 300, u"background: white; border-radius: 10px;"_s);
    overlay->show();
    overlay->raise();

    // Made at the first sign-in and used again later. The connections belong in here: made at each
    // call, they would run their slots twice from the second sign-in on.
    if (!webView_) {
        webView_ = new SignInWebView(signInProgram_, this);
        connect(webView_, &SignInWebView::loadFinished, this, &SharePanel::signInPageLoaded);
        connect(webView_, &SignInWebView::closed, this, &SharePanel::endShare);
    }
    // In screen coordinates, because the helper's window is not a child of the overlay.
    const QRect screen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    if (!webView_->load(address, screen)) {
        removeOverlays();
        host_.setBlurred(false);
        showNotice(noSignInAddressNotice());
    }
}

void SharePanel::showSignInForm()
{
    removeOverlays();
    const bool mastodon = socialAccount_->social() == SocialMastodon;
    QWidget* overlay = makeOverlay();
    formOverlay_ = overlay;
    QWidget* frame = makeFrame(overlay, u"signInFrame"_s, 270,
                               u"QWidget#signInFrame { background: white; border-radius: 10px; }"
                               u" QLabel, QLineEdit { color: black; }"_s);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    auto* title = new QLabel(mastodon ? tr("Mastodon 로그인") : tr("Bluesky 로그인"), frame);
    title->setFont(statusFont(16));
    column->addWidget(title);
    auto* fields = new QFormLayout();
    // The object names are how signInFormSubmitted() finds the fields again, so the two have to
    // agree. Return in a field submits as the button does.
    const auto field = [&](const QString& name, const QString& label, const QString& placeholder) {
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        edit->setFont(statusFont(13));
        connect(edit, &QLineEdit::returnPressed, this, &SharePanel::signInFormSubmitted);
        auto* text = new QLabel(label, frame);
        text->setFont(statusFont(13));
        fields->addRow(text, edit);
        return edit;
    };
    if (mastodon) {
        field(u"serverField"_s, tr("서버"), u"mastodon.social"_s);
    } else {
        field(u"handleField"_s, tr("핸들"), u"you.bsky.social"_s);
        QLineEdit* password = field(u"passwordField"_s, tr("앱 비밀번호"), u"xxxx-xxxx-xxxx-xxxx"_s);
        password->setEchoMode(QLineEdit::Password);
        // The service from the settings is only a placeholder: a field left alone is passed on as
        // an empty text.
        field(u"serviceField"_s, tr("서비스"), Settings::service(u"bluesky"_s));
    }
    column->addLayout(fields);
    auto* note = new QLabel(mastodon ? mastodonFormNote() : blueskyFormNote(), frame);
    note->setObjectName(u"formNote"_s);
    note->setWordWrap(true);
    note->setFont(statusFont(12));
    column->addWidget(note, 1, Qt::AlignTop);
    auto* button = new QPushButton(tr("로그인"), frame);
    button->setObjectName(u"signInButton"_s);
    connect(button, &QPushButton::clicked, this, &SharePanel::signInFormSubmitted);
    column->addWidget(button, 0, Qt::AlignRight);
    // The close button, made with the frame, is reached last by Tab, after the sign-in button.
    QWidget::setTabOrder(button, overlay->findChild<QToolButton*>(u"closeButton"_s));
    overlay->show();
    overlay->raise();
    if (auto* first = frame->findChild<QLineEdit*>())
        first->setFocus();
}

void SharePanel::showFormNote(const QString& text, bool problem)
{
    if (!formOverlay_)
        return;
    if (auto* note = formOverlay_->findChild<QLabel*>(u"formNote"_s)) {
        note->setText(text);
        note->setStyleSheet(problem ? u"color: #c00000;"_s : u"color: black;"_s);
    }
    if (auto* button = formOverlay_->findChild<QPushButton*>(u"signInButton"_s))
        button->setEnabled(true);
}

// Mastodon and Bluesky part here. Mastodon registers with the server and gets a page address, so
// it goes on in the web view through showSignIn(); Bluesky signs in with what was typed and goes
// directly to finishSignIn(). A failure is written into the form, which stays open for another
// try.
void SharePanel::signInFormSubmitted()
{
    if (!formOverlay_ || !socialAccount_)
        return;
    auto* button = formOverlay_->findChild<QPushButton*>(u"signInButton"_s);
    if (!button || !button->isEnabled())
        return;
    const auto text = [this](const QString& name) {
        auto* edit = formOverlay_->findChild<QLineEdit*>(name);
        return edit ? edit->text() : QString();
    };
    const std::shared_ptr<SocialAccount> account = socialAccount_;
    if (auto* mastodon = dynamic_cast<MastodonAccount*>(account.get())) {
        if (!mastodon->setServer(text(u"serverField"_s))) {
            showFormNote(mastodon->lastFailure(), true);
            return;
        }
        button->setEnabled(false);
        showFormNote(tr("%1 에 Yolvi 를 등록하는 중입니다...").arg(mastodon->server()), false);
        account->requestTokenInBackground([this, account, done = pendingStep()](std::optional<QString> address) {
            done();
            if (account != socialAccount_)
                return;
            if (!address) {
                showFormNote(tr("로그인을 시작할 수 없습니다: %1").arg(account->lastFailure()), true);
                return;
            }
            showSignIn(*address);
        });
        return;
    }
    auto* bluesky = dynamic_cast<BlueskyAccount*>(account.get());
    if (!bluesky)
        return;
    button->setEnabled(false);
    showFormNote(tr("로그인하는 중입니다..."), false);
    const QString password = text(u"passwordField"_s);
    bluesky->signInInBackground(text(u"handleField"_s), password, text(u"serviceField"_s),
                                [this, account, done = pendingStep()](bool ok) {
                                    done();
                                    if (account != socialAccount_)
                                        return;
                                    if (!ok) {
                                        showFormNote(account->lastFailure(), true);
                                        return;
                                    }
                                    finishSignIn(true);
                                });
}

// Looks at each loaded page for the sign of a completed sign-in and has it exchanged for access; a
// page without one is passed over and the next awaited. The outcome of the load is not looked at.
// Pages that load during an exchange are ignored, so that one sign-in does not start two.
void SharePanel::signInPageLoaded(bool, const QString& url, const QString& html)
{
    if (!socialAccount_ || exchanging_)
        return;
    const ShareTokenCapture capture = ShareTokenCapture::examine(*socialAccount_, QUrl(url), html);
    if (capture.kind == ShareTokenCapture::Kind::Nothing)
        return;
    // Cleared by finishSignIn() and endShare(); the second try runs under the same flag.
    exchanging_ = true;
    const std::shared_ptr<SocialAccount> account = socialAccount_;
    if (capture.kind == ShareTokenCapture::Kind::Accepted) {
        // Me2day: the acceptance is the value; a failed exchange is tried once more.
        account->accessTokenInBackground([this, account, first = pendingStep()](bool ok) {
            first();
            if (account != socialAccount_)
                return;
            if (ok) {
                finishSignIn(true);
                return;
            }
            // finishSignIn() is put off until this try has answered, and its result is final.
            account->accessTokenInBackground([this, account, second = pendingStep()](bool okAgain) {
                second();
                if (account == socialAccount_)
                    finishSignIn(okAgain);
            });
        });
        return;
    }
    // A copy, since the second try needs the value after this call and its capture have ended.
    const QString value = capture.value;
    account->accessTokenInBackground(value, [this, account, value, first = pendingStep()](bool ok) mutable {
        first();
        if (account != socialAccount_)
            return;
        if (ok) {
            finishSignIn(true);
            return;
        }
        account->accessTokenInBackground(value, [this, account, second = pendingStep()](bool okAgain) {
            second();
            if (account == socialAccount_)
                finishSignIn(okAgain);
        });
    });
}

void SharePanel::finishSignIn(bool accessOk)
{
    // Cleared on both outcomes, or the pages of a later sign-in would be ignored.
    exchanging_ = false;
    if (!accessOk) {
        // Nothing to keep and nothing to post with: the share ends and says why.
        SystemLog::log(signInFailedLog);
        // The web view, the overlays and the account go before the alert comes up.
        endShare();
        showAlert(QMessageBox::Warning, tr("로그인 실패"), signInFailedText(), {tr("확인")}, {});
        return;
    }
    const std::shared_ptr<SocialAccount> account = socialAccount_;
    account->saveUserTokensInBackground([this, account, done = pendingStep()](bool saved) {
        done();
        // Logged even when the share has ended meanwhile. A login that was not saved does not stop
        // the share: it goes on to the status with the account in hand.
        SystemLog::log(saved ? tokensSavedLog : tokensNotSavedLog);
        if (account != socialAccount_)
            return;
        if (webView_)
            webView_->close();
        removeOverlays();
        if (!host_.loaded())
            host_.toggleSearchPanel();
        loadPostView();
    });
}

// Collects what the status is made of, has it composed on the queue and comes back to the main
// thread for the editor or the post. Song, excerpt and format are picked here, so a next song that
// starts while composing is not taken up.
void SharePanel::loadPostView()
{
    if (!socialAccount_)
        return;
    // The host may leave the excerpt function out; an empty excerpt counts as none, like a missing
    // one.
    std::optional<QString> excerpt = host_.excerpt ? host_.excerpt() : std::nullopt;
    if (excerpt && excerpt->isEmpty())
        excerpt.reset();
    const QVariant stored = Settings::value(u"shareFormat"_s);
    const std::optional<QString> format = stored.isValid() ? std::optional(stored.toString()) : std::nullopt;
    const std::shared_ptr<Song> song = CurrentSong::instance().song();
    const int social = socialAccount_->social();
    std::function<void()> done = pendingStep();
    QPointer<SharePanel> self(this);
    // Weak, so that composing does not keep alive an account whose share has ended.
    const std::weak_ptr<SocialAccount> account = socialAccount_;
    composeQueue_.enqueue([self, account, done, format, song, excerpt, social] {
        const std::optional<QString> status = SocialAccount::makeStatusWithFormat(format, song, excerpt, social);
        MainThread::post([self, account, done, status] {
            done();
            // expired() is needed beside the comparison: with the account gone and no new share,
            // both sides would be null and count as equal. done() runs before these tests, so the
            // step is counted as ended in any case.
            if (!self || account.expired() || account.lock() != self->socialAccount_)
                return;
            if (self->socialAccount_->fastShare())
                self->share(status);
            else
                self->showPostView(status);
        });
    });
}

void SharePanel::showPostView(const std::optional<QString>& status)
{
    removeOverlays();
    QWidget* overlay = makeOverlay();
    postOverlay_ = overlay;
    const int height = overlay->height();

    constexpr int counterHeight = 20;
    // The strip is 22 pixels high, and the counter takes rows 1 to 20 of it, clear of the first
    // line.
    auto* text = new StatusTextEdit(overlay, counterHeight + 2);
    text->setObjectName(u"statusText"_s);
    text->setGeometry(fromBottom(60, 157, 320, 100, height));
    text->setFrameShape(QFrame::NoFrame);
    // The strip above the text is the editor's own white, not the overlay behind it.
    text->setStyleSheet(u"QPlainTextEdit#statusText { background: white; color: black; }"_s);
    text->setFont(statusFont(14));
    // A status is plain text: no rich text comes in by pasting.
    text->setPlainText(status.value_or(QString()));
    addShadow(text);
    statusText_ = text;

    // The counter sits in the strip along the text's top, at its right: above the first line.
    auto* counter = new QLabel(overlay);
    counter->setObjectName(u"counter"_s);
    // Inside the text's right edge, so that it never spills over the panel.
    const QRect corner(278, 1, 40, counterHeight);
    // 278 + 40 = 318 ends 2 pixels short of the text's width of 320. The corner is relative to the
    // text, so it is moved by the text's place in the overlay.
    counter->setGeometry(corner.translated(text->pos()));
    counter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    counter->setFont(statusFont(16));
    counter->setAutoFillBackground(true);
    counter->setStyleSheet(u"color: #808080; background: white;"_s);
    counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    counter_ = counter;

    auto* post = new QPushButton(tr("보내기"), overlay);
    post->setObjectName(u"postButton"_s);
    post->setGeometry(fromBottom(315, 120, 70, 42, height));
    connect(post, &QPushButton::clicked, this, &SharePanel::postStatus);
    postButton_ = post;

    makeCloseButton(overlay, 38, 237);
    counter->raise();
    // Connected once editor, counter and button all exist, since updateCounter() needs the three.
    // The text was set before the connection, so the first count has to be asked for.
    connect(text, &QPlainTextEdit::textChanged, this, &SharePanel::updateCounter);
    updateCounter();
    overlay->show();
    overlay->raise();
    text->setFocus();
}

void SharePanel::updateCounter()
{
    if (!socialAccount_ || !statusText_ || !counter_ || !postButton_)
        return;
    // Counted as the network counts: graphemes, an address as Mastodon reserves it, bytes too.
    const QString text = statusText_->toPlainText();
    // Goes below zero when the text is longer than the limit: 300 - 310 shows -10.
    const int left = socialAccount_->statusLimit() - socialAccount_->statusLength(text);
    counter_->setText(QString::number(left));
    // Decided by statusFits() and not by the sign of the number, as the length shown need not be
    // the only limit.
    const bool red = !socialAccount_->statusFits(text);
    setRed(counter_, red);
    setRed(postButton_, red);
    postButton_->setEnabled(!red);
}

void SharePanel::postStatus()
{
    if (!statusText_)
        return;
    // Read first, as removeOverlays() takes the editor away.
    const QString text = statusText_->toPlainText();
    removeOverlays();
    share(text);
}

// Reached from the editor and, for a quick share, straight from loadPostView(). On success the
// account is let go and the share is over; on failure it stays, as a retry needs it.
void SharePanel::share(const std::optional<QString>& text)
{
    host_.setBlurred(false);
    if (!socialAccount_)
        return;
    const std::shared_ptr<SocialAccount> account = socialAccount_;
    account->postInBackground(text, [this, account, done = pendingStep()](bool ok) {
        done();
        // Sent ahead of the test below, so that a post whose share has been replaced is reported
        // as well.
        emit posted(ok);
        if (account != socialAccount_)
            return;
        if (ok) {
            socialAccount_.reset();
            return;
        }
        showAlert(
            QMessageBox::Warning, tr("공유 실패"),
            tr("재시도하시거나 로그아웃 후 다시 시도하여 주십시오.\n로그아웃 시 저장된 사용자 로그인 정보가 "
               "삭제됩니다."),
            {tr("재시도"), tr("로그아웃"), tr("확인")},
            [this, account](int answer) {
                if (account != socialAccount_)
                    return;
                // Answer 0 composes the status again, so a quick share is posted anew at once and
                // another one returns to the editor. Answer 1 logs out; any other just ends the
                // share.
                if (answer == 0) {
                    loadPostView();
                    return;
                }
                socialAccount_.reset();
                if (answer == 1) {
                    // The panel may be gone when the deletion is done, so it is held by a guarded
                    // pointer. The account is reached through the captured one, as the member has
                    // just been reset.
                    account->deleteUserTokensInBackground([self = QPointer<SharePanel>(this)](bool removed) {
                        if (!self)
                            return;
                        if (removed)
                            self->showAlert(QMessageBox::Information, tr("로그아웃 완료"),
                                            tr("다시 시도하여 주십시오."), {tr("확인")}, {});
                        else
                            self->showAlert(QMessageBox::Warning, logoutFailedTitle(), logoutFailedText(), {tr("확인")},
                                            {});
                    });
                }
            },
            account->lastFailure());
    });
}

// Serves the close button, a closed web view and a failed access alike. It can be called again:
// once the account is gone, a second call does not toggle the search panel back.
void SharePanel::endShare()
{
    exchanging_ = false;
    if (webView_)
        webView_->close();
    removeOverlays();
    host_.setBlurred(false);
    if (socialAccount_ && !host_.loaded())
        host_.toggleSearchPanel();
    socialAccount_.reset();
}

QWidget* SharePanel::makeOverlay()
{
    return PanelWidgets::makeOverlay(panelView_, u"shareOverlay"_s);
}

QWidget* SharePanel::makeCloseButton(QWidget* overlay, int x, int y)
{
    QToolButton* close = PanelWidgets::makeCloseButton(overlay, x, y);
    connect(close, &QToolButton::clicked, this, &SharePanel::endShare);
    return close;
}

QWidget* SharePanel::makeFrame(QWidget* overlay, const QString& objectName, int height, const QString& styleSheet)
{
    auto* frame = new QWidget(overlay);
    frame->setObjectName(objectName);
    // Every sign-in frame hangs from the same top edge, 357 px above the overlay's bottom.
    frame->setGeometry(fromBottom(60, 357 - height, 322, height, overlay->height()));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(styleSheet);
    addShadow(frame);
    makeCloseButton(overlay, 38, 337);
    return frame;
}

void SharePanel::removeOverlays()
{
    // What the overlays and the page's text took goes back to the system once they are gone.
    QTimer::singleShot(0, [] { malloc_trim(0); });
    // Hidden at once but deleted from the event loop, as the call may come from a click on a
    // button inside the overlay, which must outlive its own signal. The pointers are cleared here,
    // so that a new overlay can take their place immediately.
    for (QPointer<QWidget>* overlay : {&signInOverlay_, &postOverlay_, &formOverlay_}) {
        if (*overlay) {
            (*overlay)->hide();
            (*overlay)->deleteLater();
            *overlay = nullptr;
        }
    }
}

void SharePanel::showNotice(const QString& text)
{
    notice_->setText(text);
    notice_->adjustSize();
    notice_->move(shareButton_->x(), shareButton_->y() + shareButton_->height() + 2);
    notice_->show();
    notice_->raise();
}

// `answered` gets the position of the chosen button in `buttons`, from 0; messages that only
// inform pass an empty function. The alert goes to the panel's window, or has no parent when the
// panel view is gone.
void SharePanel::showAlert(QMessageBox::Icon icon, const QString& title, const QString& text,
                           const QStringList& buttons, std::function<void(int)> answered,
                           const QString& informativeText)
{
    alert_ = PanelWidgets::showAlert(panelView_ ? panelView_->window() : nullptr, icon, title, text, informativeText,
                                     buttons, std::move(answered));
}
