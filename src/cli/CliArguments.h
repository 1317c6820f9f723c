#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The words of one subcommand: options ("--name value" or "--name=value", flags without a value)
// and positional arguments. Anything not declared is an error, so a typo never passes silently.
// "--" ends the options: every later word is positional, even one that starts with dashes.
// An option's value is never itself an option: "--title --artist X" is an error, not a title
// "--artist"; a value that starts with "--" is given as "--title=--text".
// Help is asked for by "-h" or "--help" anywhere among the words (see asksForHelp).
class CliArguments {
public:
    CliArguments(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flags);

    // True when any word is "-h" or "--help", wherever it stands (after "--" or as the value of
    // an option too): help is printed and nothing else done.
    static bool asksForHelp(const QStringList& words);
    // True for a word that reads as an option: "--name..." or "-" and a letter ("-h"). A lone
    // "-" (standard input) and a negative number ("-500") are not options.
    static bool isOption(const QString& word);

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
