/*
 * Copies the view into a byte array, hashes it in one call and returns 40 hex digits.
 */
#include "platform/crypto/sha1_hex.h"

#include <QCryptographicHash>

namespace tavoni::crypto {

QString sha1Hex(QByteArrayView data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data.toByteArray(), QCryptographicHash::Sha1).toHex());
}

} // namespace tavoni::crypto
