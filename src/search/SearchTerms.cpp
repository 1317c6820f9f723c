#include "search/SearchTerms.h"

#include <QStringView>

#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {

// Cuts the first bracketed part: from the opening bracket up to (not including) the first closing
// one when that lies after it, else from the opening bracket to the end.
void cutFirstBracketed(QString& text, QChar open, QChar close)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return;
    const qsizetype end = text.indexOf(close);
    if (end > start)
        text.remove(start, end - start);
    else
        text.truncate(start);
}

void cutFrom(QString& text, QStringView marker)
{
    const qsizetype start = text.indexOf(marker);
    if (start >= 0)
        text.truncate(start);
}

// The punctuation that never belongs in a search term or a comparison form.
bool isBlankedPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'\'':
    case u':':
    case u'/':
    case u'?':
    case u'#':
    case u'[':
    case u']':
    case u'@':
    case u'!':
    case u'$':
    case u'&':
    case u'\u2019':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u'-':
    case u',':
    case u';':
    case u'=':
    case u'.':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> SearchTerms::normalized(const std::optional<QString>& string, int options)
{
    if (!string)
        return std::nullopt;
    const bool keepSpaces = options & KeepSpaces;
    QString text = TextCodec::nfkc(*string);
    text.replace(u'`', u'\'');
    if ((options & PlusSeparated) && !keepSpaces)
        text.replace(u' ', u'+');

    if (options & StripAdditions) {
        cutFirstBracketed(text, u'(', u')');
        cutFirstBracketed(text, u'[', u']');
        cutFrom(text, u"feat");
        cutFrom(text, u"ft.");
        text.replace(u"Single of the Week"_s, u" "_s, Qt::CaseInsensitive);
    } else if (!(options & StripPunctuation)) {
        return text;
    }

    text.replace(u"featuring"_s, u" "_s, Qt::CaseInsensitive);
    text.replace(u"feat"_s, u" "_s, Qt::CaseInsensitive);
    text.replace(u"ft."_s, u" "_s, Qt::CaseInsensitive);
    // One character for another: a single pass does what replacing them one by one would.
    for (QChar& c : text) {
        if (isBlankedPunctuation(c))
            c = u' ';
    }
    // Five single passes, longest run first; deliberately not repeated until no run is left.
    for (qsizetype run = 6; run >= 2; --run)
        text.replace(QString(run, u' '), u" "_s);
    if (!keepSpaces)
        text.replace(u' ', u'+');
    return text;
}
