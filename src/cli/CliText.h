#pragma once

#include <QCoreApplication>

// The translation context of yolvi-cli's texts: CliText::tr("...") with the Korean text, which
// the translation of the language in use replaces (see Translation).
class CliText {
    Q_DECLARE_TR_FUNCTIONS(CliText)
};
