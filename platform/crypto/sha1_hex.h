#pragma once

#include <QByteArrayView>
#include <QString>

namespace tavoni::crypto {

/// The lower-case hex SHA-1 of `data`: only for keys other clients derive the same way, never for integrity.
QString sha1Hex(QByteArrayView data);

} // namespace tavoni::crypto
