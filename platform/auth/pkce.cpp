/*
 * Makes the proof key of a browser sign-in: newPkcePair draws a verifier from the random source
 * and hashes that same string into its challenge.
 */
#include "platform/auth/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <array>

namespace tavoni::auth {

namespace {

// Dropping the padding matters for the challenge: a 32-byte digest would encode to 44 characters
// ending in "=", and becomes 43 without it.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QString newCodeVerifier(ids::RandomSource &random)
{
    // 48 bytes give 384 bits of secret and exactly 64 characters, inside the 43..128 the service accepts.
    std::array<quint8, 48> bytes {};
    random.fill(bytes);
    const QByteArray raw(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    return QString::fromLatin1(raw.toBase64(base64Url));
}

QString codeChallenge(QStringView verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(base64Url));
}

PkcePair newPkcePair(ids::RandomSource &random)
{
    PkcePair pair;
    pair.verifier = newCodeVerifier(random);
    pair.challenge = codeChallenge(pair.verifier);
    return pair;
}

} // namespace tavoni::auth
