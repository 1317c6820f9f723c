#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/Translation.h"

// The programs' texts in a language ("en") for a test's scope, then Korean again (the texts as
// written), whatever happens in between.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const QString& language)
        : installed_(Translation::installLanguage(language))
    {
    }
    ~ScopedLanguage() { Translation::installLanguage(QStringLiteral("ko")); }
    Q_DISABLE_COPY_MOVE(ScopedLanguage)

    bool installed() const { return installed_; }

private:
    bool installed_;
};
