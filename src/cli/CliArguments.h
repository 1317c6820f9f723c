#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The words of one subcommand: options ("--name value" or "--name=value", flags without a value)
// and positional arguments. Anything not declared is an error, so a typo never passes silently.
class CliArguments {
public:
    CliArguments(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flags);

    // Empty when the words were fine, else what was wrong (for standard error).
    QString error() const { return error_; }
    bool has(const QString& option) const { return values_.contains(option) || flags_.contains(option); }
    std::optional<QString> value(const QString& option) const;
    const QStringList& positional() const { return positional_; }

private:
    QMap<QString, QString> values_;
    QSet<QString> flags_;
    QStringList positional_;
    QString error_;
};
