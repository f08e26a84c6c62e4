#pragma once

#include <QString>
#include <QtGlobal>

namespace tavoni {

/// The whole percentage of a fraction, cut toward zero: 0.999 is 99. A fraction that is a whole percentage on paper
/// stays one although its double lies just below it (0.29 * 100 is 28.999…).
qint64 wholePercent(double fraction);

/// The status badge of a lecture card and the sentence shown when a card that is not ready is tapped.
struct LectureStatusCopy
{
    QString label;
    QString message;

    /// The texts of `status` with the progress (0 to 1, shown as a whole percentage cut toward zero) filled in.
    /// PDF materials have sentences of their own for the statuses that differ.
    static LectureStatusCopy forStatus(const QString &status, double progress = 0, bool isBook = false);

    friend bool operator==(const LectureStatusCopy &, const LectureStatusCopy &) = default;
};

} // namespace tavoni
