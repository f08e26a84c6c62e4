#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

Q_NAMESPACE

/// The sign-in phases, in the order the router compares them by.
enum class AuthPhase {
    booting,
    restoringSession,
    unauthenticated,
    authenticating,
    authenticated,
    needsConsent,
    accountGone,
    signingOut,
};
Q_ENUM_NS(AuthPhase)

/// What every screen and service reads of the sign-in: an immutable value.
struct AuthState
{
    Q_GADGET
    Q_PROPERTY(tavoni::AuthPhase phase MEMBER phase)
    Q_PROPERTY(QString userId READ userIdOrEmpty)
    Q_PROPERTY(QString email READ emailOrEmpty)
    Q_PROPERTY(QString userName READ userNameOrEmpty)
    Q_PROPERTY(QString errorMessage READ errorMessageOrEmpty)
    Q_PROPERTY(QStringList pendingConsents MEMBER pendingConsents)
    Q_PROPERTY(qint64 refreshEpoch MEMBER refreshEpoch)

public:
    AuthPhase phase = AuthPhase::booting;
    std::optional<QString> userId;
    std::optional<QString> email;
    std::optional<QString> userName;
    std::optional<QString> errorMessage;
    QStringList pendingConsents;
    std::optional<time::Instant> deletionScheduledAt;
    qint64 refreshEpoch = 0;

    QString userIdOrEmpty() const { return userId.value_or(QString()); }
    QString emailOrEmpty() const { return email.value_or(QString()); }
    QString userNameOrEmpty() const { return userName.value_or(QString()); }
    QString errorMessageOrEmpty() const { return errorMessage.value_or(QString()); }

    friend bool operator==(const AuthState &, const AuthState &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::AuthState)
