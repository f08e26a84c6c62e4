/*
 * Drops unpaired UTF-16 surrogate halves from a single string or from the strings nested in a
 * QVariant tree. The recursive walk reports to its caller whether anything changed, so a clean
 * value is handed back as it came and only branches with a changed string are replaced.
 */
#include "app/core/text_sanitizers.h"

#include <QVariantList>
#include <QVariantMap>

namespace tavoni {

namespace {

// `i` must be a valid index. Only the direct neighbour decides, so in high, high, low the first
// unit is lone and the other two form a pair.
bool pairedAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

} // namespace

QString stripLoneSurrogates(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && pairedAt(text, first))
        ++first;
    if (first == text.size())
        return text;
    QString clean;
    // One less, because the unit at `first` is already known to go.
    clean.reserve(text.size() - 1);
    clean.append(QStringView(text).left(first));
    // Pairs are judged in `text`, not in the shorter `clean`, so units already dropped don't shift
    // the neighbours.
    for (qsizetype i = first + 1; i < text.size(); ++i) {
        if (pairedAt(text, i))
            clean.append(text.at(i));
    }
    return clean;
}

namespace {

/// Writes the sanitised `value` into `out` and says whether it differs; `out` is untouched when it does not.
bool sanitizedInto(const QVariant &value, QVariant &out)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        QString clean = stripLoneSurrogates(text);
        // QString copies share their buffer, so an equal data pointer means the argument itself
        // came back and nothing was dropped.
        if (clean.constData() == text.constData())
            return false;
        out = clean;
        return true;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        bool changed = false;
        for (QVariant &element : list) {
            QVariant clean;
            if (sanitizedInto(element, clean)) {
                element = clean;
                changed = true;
            }
        }
        if (changed)
            out = list;
        return changed;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        bool changed = false;
        for (QVariant &element : map) {
            QVariant clean;
            if (sanitizedInto(element, clean)) {
                element = clean;
                changed = true;
            }
        }
        if (changed)
            out = map;
        return changed;
    }
    default:
        return false;
    }
}

} // namespace

QVariant sanitizeDecodedJson(const QVariant &value)
{
    QVariant clean;
    return sanitizedInto(value, clean) ? clean : value;
}

} // namespace tavoni
