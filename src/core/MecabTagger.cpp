/*
 * Splits Japanese text into morphemes through one MeCab model and tagger that all analyses of an
 * object share. Each analysis first goes through load(), which builds the pair on the first call
 * and gives later calls the stored outcome. It then parses into its own lattice and copies the
 * nodes into Qt strings, so the result outlives the lattice.
 */
#include "core/MecabTagger.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <mecab.h>

#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

// IPAdic's features: part of speech, three subdivisions, conjugation type and form, base form,
// reading, pronunciation. Unknown words stop after the base form.
constexpr qsizetype readingField = 7;

// MeCab's arguments: Debian's IPAdic in UTF-8 where it is installed (the build says where),
// else the dictionary that /etc/mecabrc names.
QByteArray modelArguments()
{
#ifdef YOLVI_MECAB_DICDIR
    const QString folder = QStringLiteral(YOLVI_MECAB_DICDIR);
    if (QFileInfo::exists(folder + u"/sys.dic"_s))
        return "-d " + QFile::encodeName(folder);
#endif
    return {};
}

} // namespace

// Defined here, where mecab.h makes Model and Tagger complete types; the header only declares
// them, and unique_ptr needs the full type to delete them.
MecabTagger::MecabTagger() = default;
MecabTagger::~MecabTagger() = default;

bool MecabTagger::load() const
{
    // Threads arriving during the load wait here. A failed load also returns normally, which uses
    // up the flag, so it is neither tried nor logged again.
    std::call_once(loadOnce_, [this] {
        model_.reset(MeCab::createModel(modelArguments().constData()));
        if (model_)
            tagger_.reset(model_->createTagger());
        // Covers both failures, since without a model the tagger was never created.
        if (!tagger_) {
            SystemLog::log(QCoreApplication::translate(
                               "MecabTagger", "일본어 읽기를 쓸 수 없습니다: MeCab 이 사전을 불러오지 못했습니다: %1")
                               .arg(QString::fromUtf8(MeCab::getLastError())));
            tagger_.reset();
            model_.reset();
            return;
        }
        loaded_ = true;
    });
    return loaded_;
}

bool MecabTagger::isLoaded() const
{
    return loaded_;
}

std::optional<QList<MecabTagger::Morpheme>> MecabTagger::analyze(const QString& text) const
{
    if (!load())
        return std::nullopt;
    const std::unique_ptr<MeCab::Lattice> lattice(model_->createLattice());
    // Must stay alive through the loop: node surfaces point into these bytes.
    const QByteArray sentence = text.toUtf8();
    lattice->set_sentence(sentence.constData(), size_t(sentence.size()));
    if (!tagger_->parse(lattice.get()))
        return std::nullopt;
    QList<Morpheme> morphemes;
    for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        const QStringList features = QString::fromUtf8(node->feature).split(u',');
        Morpheme m;
        // The surface is not null-terminated, so its byte length sets the end.
        m.surface = QString::fromUtf8(node->surface, node->length);
        m.partOfSpeech = features.value(0);
        m.subclass = features.value(1, u"*"_s);
        // With seven features the indexes end at 6, so value(7) gives an empty string; "*" is left
        // empty too.
        const QString reading = features.value(readingField);
        if (reading != u"*"_s)
            m.reading = reading;
        morphemes.append(m);
    }
    return morphemes;
}
