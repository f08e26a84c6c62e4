#pragma once

#include <QString>
#include <QUrl>

namespace tavoni {

/// An id as one segment of an image cache key: percent-encoded, so an id holding "/" stays one segment and keys of
/// different books never meet. Numeric ids read as before.
inline QString bookKeySegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace tavoni
