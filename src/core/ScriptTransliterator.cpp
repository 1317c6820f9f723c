/*
 * Runs text through one ICU transliterator, built under a mutex by the first call and reused by
 * later ones. If building it fails, that call and those after it return their input unchanged.
 */
#include "core/ScriptTransliterator.h"

#include <QCoreApplication>
#include <mutex>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

struct ScriptTransliterator::State {
    QString id;
    std::mutex mutex;
    bool tried = false;
    std::unique_ptr<icu::Transliterator> transliterator;
};

ScriptTransliterator::ScriptTransliterator(const QString& id)
    : state_(std::make_unique<State>())
{
    state_->id = id;
}

ScriptTransliterator::~ScriptTransliterator() = default;

QString ScriptTransliterator::transliterate(QStringView text) const
{
    // Held for the whole call, so it covers both the one-time creation and each use of the shared
    // instance.
    const std::lock_guard lock(state_->mutex);
    if (!state_->tried) {
        // Set before the attempt, so a failure is neither retried nor logged again.
        state_->tried = true;
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray id = state_->id.toLatin1();
        state_->transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8(icu::StringPiece(id.constData(), int32_t(id.size()))), UTRANS_FORWARD,
            status));
        if (U_FAILURE(status)) {
            state_->transliterator.reset();
            SystemLog::log(QCoreApplication::translate("ScriptTransliterator", "음역기 %1 을 쓸 수 없습니다: %2")
                               .arg(state_->id, QString::fromLatin1(u_errorName(status))));
        }
    }
    if (!state_->transliterator)
        return text.toString();
    // This constructor copies the text, so the in-place transliteration leaves the caller's view
    // untouched.
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    state_->transliterator->transliterate(buffer);
    return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
}
