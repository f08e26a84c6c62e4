#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavoni::auth {

/// Where the authentication client keeps its session between runs. Implementations never fail towards the client:
/// a storage problem reads as "no session" and a failed write is reported by the storage itself.
class SessionStorage
{
public:
    virtual ~SessionStorage() = default;

    /// Runs once before the first read (moves data left by older builds, finishes unfinished removals).
    virtual QCoro::Task<void> initialize() = 0;
    virtual QCoro::Task<bool> hasAccessToken() = 0;
    /// The stored session JSON, or none.
    virtual QCoro::Task<std::optional<QByteArray>> accessToken() = 0;
    virtual QCoro::Task<void> persistSession(QByteArray json) = 0;
    virtual QCoro::Task<void> removePersistedSession() = 0;
};

/// Where the client keeps the PKCE code verifier of a browser sign-in between opening the browser and the link
/// coming back (possibly in a new run). Same failure rules as SessionStorage, but `setItem` fails when the verifier
/// could not be kept: the browser sign-in then stops before the browser opens.
class VerifierStorage
{
public:
    virtual ~VerifierStorage() = default;

    virtual QCoro::Task<std::optional<QString>> getItem(QString key) = 0;
    virtual QCoro::Task<void> setItem(QString key, QString value) = 0;
    virtual QCoro::Task<void> removeItem(QString key) = 0;
};

} // namespace tavoni::auth
