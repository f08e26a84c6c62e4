#pragma once

#include <QString>
#include <QVariant>

namespace tavoni {

/// One spoken word of a script segment with its timing.
struct WordTimestamp
{
    QString word;
    /// Seconds from the start of the recording.
    double start = 0;
    double end = 0;

    /// Reads {"word": text, "start": number, "end": number}; throws ApiValidationException (labelled
    /// "WordTimestamp") on a missing or mistyped field, so the list reader drops that word.
    static WordTimestamp fromJson(const QVariant &json);

    friend bool operator==(const WordTimestamp &, const WordTimestamp &) = default;
};

} // namespace tavoni
