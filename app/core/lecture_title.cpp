/*
 * Picks a presentable lecture title from two candidates, in order.
 */
#include "app/core/lecture_title.h"

#include <QRegularExpression>

namespace tavoni {

bool looksLikeInternalMediaId(const QString &title)
{
    // Compiled once, on the first call. media_1234567890123_a matches, media_12_a does not.
    static const QRegularExpression internalName(QStringLiteral("^(web_)?media_\\d{13,}_"));
    return internalName.match(title).hasMatch();
}

std::optional<QString> sanitizeLectureTitleForUpload(
    const std::optional<QString> &title, const std::optional<QString> &fallback)
{
    for (const std::optional<QString> &candidate : { title, fallback }) {
        if (!candidate)
            continue;
        // Trimmed before the test: the pattern is anchored at the start, so a leading space would
        // hide an internal name.
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty() && !looksLikeInternalMediaId(trimmed))
            return trimmed;
    }
    return std::nullopt;
}

} // namespace tavoni
