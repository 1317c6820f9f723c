/*
 * Sorts a subcommand's words into option values, flags and positional words in one pass from left
 * to right. The constructor does all the parsing against the two sets of declared names, and
 * isOption decides which words are options at all. The first mistake stops the pass and leaves its
 * message in the error, with the words before it already stored, so callers check the error before
 * using the rest.
 */
#include "cli/CliArguments.h"
#include "cli/CliText.h"

using namespace Qt::StringLiterals;

CliArguments::CliArguments(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flags)
{
    bool onlyPositional = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (onlyPositional || !isOption(word)) {
            positional_.append(word);
            continue;
        }
        if (word == u"--"_s) {
            onlyPositional = true;
            continue;
        }
        if (!word.startsWith(u"--"_s)) {
            error_ = CliText::tr("알 수 없는 옵션입니다: %1").arg(word);
            return;
        }
        QString name = word.mid(2);
        std::optional<QString> inlineValue;
        // Only the first equals sign splits: "--title=a=b" gives the name "title" and the value
        // "a=b", and "--title=" gives an empty value.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
        }
        if (values_.contains(name) || flags_.contains(name)) {
            error_ = CliText::tr("옵션 --%1 을 두 번 지정했습니다.").arg(name);
            return;
        }
        if (valueOptions.contains(name)) {
            if (inlineValue) {
                values_.insert(name, *inlineValue);
            } else if (i + 1 < words.size() && !isOption(words.at(i + 1))) {
                // Advancing the index consumes the value, which would otherwise be read again as a
                // positional word. "-500" is accepted here, since isOption wants a letter after a
                // single dash.
                values_.insert(name, words.at(++i));
            } else {
                error_ = CliText::tr("옵션 --%1 에 값이 필요합니다.").arg(name);
                return;
            }
        } else if (flags.contains(name) && !inlineValue) {
            flags_.insert(name);
        } else {
            // A declared flag written with a value, such as "--flag=1", ends here as well.
            error_ = CliText::tr("알 수 없는 옵션입니다: %1").arg(word);
            return;
        }
    }
}

bool CliArguments::asksForHelp(const QStringList& words)
{
    return words.contains(u"-h"_s) || words.contains(u"--help"_s);
}

bool CliArguments::isOption(const QString& word)
{
    return word.startsWith(u"--"_s) || (word.size() >= 2 && word.at(0) == u'-' && word.at(1).isLetter());
}

std::optional<QString> CliArguments::value(const QString& option) const
{
    const auto found = values_.constFind(option);
    if (found == values_.constEnd())
        return std::nullopt;
    return *found;
}
