#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace MeCab {
class Model;
class Tagger;
} // namespace MeCab

// Japanese text cut into morphemes with their readings in context, by MeCab with Debian's
// IPAdic (mecab-ipadic-utf8). The dictionary is loaded on the first analysis, not before, so
// a program that never reads Japanese never pays for it. Safe to use from any thread: the
// loaded model is shared and every analysis has a lattice of its own.
class MecabTagger {
public:
    struct Morpheme {
        QString surface;
        QString partOfSpeech; // 名詞, 助詞, 動詞, 助動詞, 記号, ...
        QString subclass; // its first subdivision: 係助詞, 非自立, 接尾, ... ("*" when none)
        QString reading; // in katakana as written (キョウ for 今日); empty when unknown
    };

    MecabTagger();
    ~MecabTagger();
    Q_DISABLE_COPY_MOVE(MecabTagger)

    // The morphemes of the text in order, or none when the dictionary cannot be loaded (said
    // once in the system log) or the text cannot be analysed.
    std::optional<QList<Morpheme>> analyze(const QString& text) const;
    // True once the dictionary has been loaded.
    bool isLoaded() const;

private:
    bool load() const;

    mutable std::once_flag loadOnce_;
    mutable std::unique_ptr<MeCab::Model> model_;
    mutable std::unique_ptr<MeCab::Tagger> tagger_;
    mutable std::atomic<bool> loaded_ = false;
};
