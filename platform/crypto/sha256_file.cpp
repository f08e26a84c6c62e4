/*
 * Computes SHA-256 through OpenSSL's EVP interface, over bytes in memory or over a file read in
 * blocks. Both paths create a context, feed it with update and close it with finish, which has to
 * come last because a finished context takes no more data. A failing step throws, and the owning
 * pointer frees the context on the way out.
 */
#include "platform/crypto/sha256_file.h"

#include "platform/async/future.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace tavoni::crypto {

namespace {

struct DigestContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext newDigest(const EVP_MD *kind)
{
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1)
        throw std::runtime_error("the digest is not available");
    return context;
}

DigestContext newSha256()
{
    return newDigest(EVP_sha256());
}

void update(EVP_MD_CTX *context, const char *data, qint64 size)
{
    if (EVP_DigestUpdate(context, data, size_t(size)) != 1)
        throw std::runtime_error("digest update failed");
}

QString finish(EVP_MD_CTX *context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    // The buffer fits the largest digest; length receives the bytes really written, 32 for
    // SHA-256, which become 64 hex digits.
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        throw std::runtime_error("digest final failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace

QString sha256Hex(QByteArrayView data)
{
    DigestContext context = newSha256();
    update(context.get(), data.data(), data.size());
    return finish(context.get());
}

// The path and the check are taken by value because the coroutine still uses them after
// suspending, when the caller's arguments may be gone.
QCoro::Task<QString> sha256HexOfFile(QString path, CancelCheck throwIfCancelled, qint64 blockBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(path);
    DigestContext context = newSha256();
    // A block size of zero or less becomes 1: with an empty buffer the first read would return 0
    // and the loop would end with the digest of no data.
    QByteArray block(int(std::max<qint64>(blockBytes, 1)), Qt::Uninitialized);
    for (;;) {
        if (throwIfCancelled)
            throwIfCancelled();
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw FileReadError(path);
        if (read == 0)
            break;
        // Hashes just the bytes read, since after a short read the rest of the buffer is stale or
        // uninitialized.
        update(context.get(), block.constData(), read);
        // Awaiting a completed future resumes on a later turn: the loop handles input and timers between blocks.
        async::Future<void> turn = async::Future<void>::ready();
        co_await turn;
    }
    if (throwIfCancelled)
        throwIfCancelled();
    co_return finish(context.get());
}

} // namespace tavoni::crypto
