#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// `text` with a word joiner (U+2060) between the characters of every word that holds Hangul, so a line breaks
/// only at spaces; the text layout would otherwise break between any two syllables. Characters that draw as one
/// (a syllable of conjoining jamo, a base and its marks, a surrogate pair) stay together.
QString keepAllBreaks(const QString &text);

/// `keepAllBreaks` for QML: `KeepAllBreaks.of(title)`.
class KeepAllBreaks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString of(const QString &text) const { return keepAllBreaks(text); }
};

} // namespace tavoni
