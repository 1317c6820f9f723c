#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>

// One of ICU's transliterators by its id ("Han-Latin", "Any-Latin", ...), made on its first
// use, not before (some take tens of milliseconds and some memory to build). Safe to use from
// any thread: the calls take turns on the one instance.
class ScriptTransliterator {
public:
    explicit ScriptTransliterator(const QString& id);
    ~ScriptTransliterator();
    Q_DISABLE_COPY_MOVE(ScriptTransliterator)

    // The text transliterated; as it is when ICU has no such transliterator (logged once).
    QString transliterate(QStringView text) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
