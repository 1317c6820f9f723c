#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Http.h"

class Song;

// Network codes: each names a network and is the greatest length of its status as the network
// counts it (UTF-16 code units for the four older ones; see StatusLength). 0 is an account that
// serves none.
enum SocialNetwork : int {
    SocialNone = 0,
    SocialTwitter = 140,
    SocialYozm = 149,
    SocialMe2day = 150,
    SocialBluesky = 300,
    SocialFacebook = 420,
    SocialMastodon = 500,
};

// The base of the six account classes (OAuthAccount for Twitter and Yozm, FacebookAccount,
// Me2dayAccount, MastodonAccount, BlueskyAccount) and the class-level helpers of signed
// requests, the status composer and the short link.
//
// An account is owned by whoever made it, through a shared pointer (the background forms below
// keep it alive until they are done). The blocking operations send their requests on the
// calling thread and wait for them (up to the request time-out each); call them from one thread
// at a time. A window calls the *InBackground forms instead: they run the same operation on the
// social worker (one operation at a time, in the order asked, for all accounts), and the
// callback then runs on the main thread, posted to its event queue, with the result the
// blocking form would have given. Without an application object the callback is dropped.
//
// Failures are false results or no address, never exceptions. Keys, secrets and tokens are never
// logged or shown.
class SocialAccount : public std::enable_shared_from_this<SocialAccount> {
public:
    // A bare account: fastShare false, verified false, social 0. It never posts.
    SocialAccount();
    virtual ~SocialAccount();
    Q_DISABLE_COPY_MOVE(SocialAccount)

    // Starts a sign-in: the address of the page the user must see, or none.
    virtual std::optional<QString> requestToken();
    // Completes a sign-in without a value from the page (Me2day).
    virtual bool accessToken();
    // Completes a sign-in with the value taken from the page: the verifier code (Twitter, Yozm)
    // or the access token (Facebook). Me2day and the bare account answer false.
    virtual bool accessToken(const std::optional<QString>& value);
    // Posts the status; true when the network accepted it. False without sending when the
    // account is not verified or the text is none.
    virtual bool post(const std::optional<QString>& text);
    // Reads this network's stored login and sets verified and storedLogin.
    virtual void loadUserTokens();
    // Stores the signed-in user's login in the credential store; true when stored.
    virtual bool saveUserTokens();
    // Removes this network's stored login (the account's own fields stay as they are); true when
    // no login of the network is left, false when the credential store could not be changed.
    virtual bool deleteUserTokens();

    // The length of the text as this network counts it, its limit in that count, and whether the
    // text is within every limit of the network.
    virtual int statusLength(const QString& text) const;
    virtual int statusLimit() const;
    virtual bool statusFits(const QString& text) const;

    // What the network answered to the last operation that failed, for the user (its error
    // message and the status, or the transport failure); empty after a success or when the
    // network does not say. Never holds a token.
    QString lastFailure() const;

    // The origin ("https://host[:port]", host in lower case, no default port) of a server address
    // the user typed: "host" alone is https; only https is taken, or plain http to the machine
    // itself (a loopback address or localhost), and only an origin: no user name, path, query or
    // fragment. None for anything else.
    static std::optional<QString> serverOrigin(const QString& typed);
    // The message for the user when serverOrigin refuses the address.
    static QString serverAddressRefusal(const QString& typed);

    bool fastShare() const { return fastShare_; }
    void setFastShare(bool fastShare) { fastShare_ = fastShare; }
    bool verified() const { return verified_; }
    int social() const { return social_; }

    // What the last loadUserTokens found: a login, none, or a credential store that could not be
    // read (locked, or no Secret Service), which says nothing of whether a login is there.
    enum class StoredLogin { Found, Missing, Unreadable };
    StoredLogin storedLogin() const { return storedLogin_; }

    // The first setting (group "services") of a service that would carry this account's
    // credentials or sign-in page over plain http to a host other than the machine itself; none
    // when every one is https. Such an account sends nothing to it.
    std::optional<QString> insecureService() const;
    // The message for the user when insecureService() names one.
    static QString insecureServiceMessage(const QString& setting);

    // The same operations on the social worker; `done` runs on the main thread.
    void requestTokenInBackground(std::function<void(std::optional<QString>)> done);
    void accessTokenInBackground(std::function<void(bool)> done);
    void accessTokenInBackground(std::optional<QString> value, std::function<void(bool)> done);
    void postInBackground(std::optional<QString> text, std::function<void(bool)> done);
    void saveUserTokensInBackground(std::function<void(bool)> done);
    void deleteUserTokensInBackground(std::function<void(bool)> done);

    // The short link to a video search for the song's title and artist, from the link
    // shortener; none when there is no song, the request fails, or the answer holds no link.
    // Blocks for the request.
    static std::optional<QString> youTubeShortLink(const std::shared_ptr<Song>& song);
    // The status for the network from the share format (the default one when none), the song
    // and an optional lyric excerpt; the compact form when the full one is longer than the
    // network's limit. None without a song, title, artist or album, or for an unknown network.
    // Makes at most one request (the short link), and only when the format asks for the link.
    static std::optional<QString> makeStatusWithFormat(const std::optional<QString>& format,
                                                       const std::shared_ptr<Song>& song,
                                                       const std::optional<QString>& lyricsString, int forSocial);
    // The format used when none is given.
    static QString defaultShareFormat();

protected:
    // The key of an account's constructor that only the accounts' factories can name: an account
    // is made by its factory (which loads its stored login), through std::make_shared.
    struct Tag {};

    void setVerified(bool verified) { verified_ = verified; }
    void setLastFailure(const QString& failure);
    // Runs the work on the social worker, after the operations already asked for.
    void runInBackground(std::function<void()> work);
    // Random bytes from the system's generator, for verifiers, states and keys.
    static QByteArray randomBytes(int count);
    // Whether the two addresses have the same scheme, host and port.
    static bool sameOrigin(const QUrl& address, const QUrl& origin);
    void setSocial(int social) { social_ = social; }

    // The base address of the service setting, for a service that carries this account's
    // credentials or sign-in: one that is neither https nor on a loopback address is noted for
    // insecureService(), and send() with `carriesCredential` refuses it.
    QString credentialService(const QString& key);
    // Whether the address may carry a credential: https, or http to a loopback address.
    static bool isSecureAddress(const QString& url);

    // What a request brought back.
    struct Answer {
        // False after a transport failure, a refused redirect or a cancellation (then `error`
        // says which).
        bool ok = false;
        int status = 0;
        QString text;
        QString error;
        // An answer with a 2xx status: only then is its text the network's answer.
        bool succeeded() const { return ok && status >= 200 && status <= 299; }
        // A short reason for the log when the request did not succeed: the transport error or
        // the status, never the answer's text (it may hold tokens).
        QString failure() const;
    };
    // Sends the request with the request time-out. With `testsCancel`, the calling thread's
    // cancel flag is looked at before sending and after the answer, and a set flag fails it.
    // With `carriesCredential` (the request holds a credential in a header, its body or its
    // address), it is sent only to a secure address and follows redirects only within its origin.
    static Answer send(HttpRequest request, bool testsCancel, bool carriesCredential = true);
    // The answer's text as a JSON object, or none when it is not one.
    static std::optional<QJsonObject> jsonObject(const Answer& answer);
    // What the server said of a request that failed, for lastFailure: the message of its JSON
    // error ("error_description", "message" or "error", at most 300 characters) with the
    // status, or the transport failure.
    static QString serverMessage(const Answer& answer);
    // What a transport failure of Answer::error means, for the user.
    static QString transportMessage(const QString& error);
    // "name=value&..." with every name and value form-encoded, so that no text can add or
    // change a parameter.
    static QByteArray formBody(const QList<QPair<QString, QString>>& fields);
    // The login stored under the key in the credential store or, when there is none, in the old
    // keyed archive of the settings entry of the same name (under the archive key), which is
    // then moved into the credential store. `unreadable` tells a store that could not be read.
    static std::optional<QString> loadStoredLogin(const QString& storageKey, const QString& archiveKey,
                                                  bool* unreadable = nullptr);
    // Writes the login to the credential store and drops any old settings entry; true when stored.
    static bool storeLogin(const QString& storageKey, const QString& text);
    // The login stored under the key in the credential store alone (networks that never had
    // another place), setting storedLogin; none when there is none or the store is unreadable.
    std::optional<QString> loadStoredText(const QString& storageKey);
    // Removes the login from the credential store and the settings; true when the store holds
    // none any more.
    static bool removeStoredLogin(const QString& storageKey);
    // A login of two parts, stored as "FIRST&SECOND" (every account keeps its login so).
    struct StoredPair {
        QString first;
        QString second;
    };
    // The stored login of two parts; none when there is none or it has no second part. The
    // account counts as verified exactly when there is one.
    std::optional<StoredPair> loadStoredPair(const QString& storageKey, const QString& archiveKey);
    static bool storePair(const QString& storageKey, const StoredPair& login);

private:
    // Runs the operation on the social worker and hands its result to `done` on the main thread.
    template <typename Result>
    void inBackground(std::function<Result(SocialAccount&)> operation, std::function<void(Result)> done);

    std::atomic<bool> fastShare_ = false;
    std::atomic<bool> verified_ = false;
    std::atomic<int> social_ = SocialNone;
    std::atomic<StoredLogin> storedLogin_ = StoredLogin::Missing;
    QStringList insecureServices_;
    mutable std::mutex failureMutex_;
    QString lastFailure_;
};
