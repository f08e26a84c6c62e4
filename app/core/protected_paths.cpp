/*
 * Compares one path with a set of kept paths as cleaned text, without touching the disk, and stops
 * at the first match.
 */
#include "app/core/protected_paths.h"

#include <QDir>

namespace tavoni {

bool isProtectedPath(const QString &path, const QSet<QString> &protectedPaths)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString &raw : protectedPaths) {
        const QString kept = QDir::cleanPath(raw);
        if (kept.isEmpty())
            continue;
        // The added slash keeps "/a/bc" from counting as below "/a/b".
        if (clean == kept || clean.startsWith(kept + QLatin1Char('/'))
            || clean == kept + QStringLiteral(".pending.json") || clean == kept + QStringLiteral(".capture.json"))
            return true;
    }
    return false;
}

} // namespace tavoni
