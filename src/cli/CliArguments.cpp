#include "cli/CliArguments.h"

using namespace Qt::StringLiterals;

CliArguments::CliArguments(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flags)
{
    bool onlyPositional = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (onlyPositional || !word.startsWith(u"--"_s) || word == u"-"_s) {
            positional_.append(word);
            continue;
        }
        if (word == u"--"_s) {
            onlyPositional = true;
            continue;
        }
        QString name = word.mid(2);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
        }
        if (valueOptions.contains(name)) {
            if (inlineValue) {
                values_.insert(name, *inlineValue);
            } else if (i + 1 < words.size()) {
                values_.insert(name, words.at(++i));
            } else {
                error_ = u"옵션 --%1 에 값이 필요합니다."_s.arg(name);
                return;
            }
        } else if (flags.contains(name) && !inlineValue) {
            flags_.insert(name);
        } else {
            error_ = u"알 수 없는 옵션입니다: %1"_s.arg(word);
            return;
        }
    }
}

std::optional<QString> CliArguments::value(const QString& option) const
{
    const auto found = values_.constFind(option);
    if (found == values_.constEnd())
        return std::nullopt;
    return *found;
}
