#pragma once

#include "platform/time/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// One step the app took before a failure, kept to give a crash report its context.
struct Breadcrumb
{
    std::optional<QString> message;
    std::optional<QVariantMap> data;
    QString category;
    QString level;
    QString type;
    time::Instant timestamp;
};

/// A report's message: the text as shown, and the template and parameters it was made from.
struct CrashMessage
{
    QString formatted;
    std::optional<QString> messageTemplate;
    QVariantList params;
};

/// The request a failure happened in.
struct CrashRequest
{
    QString url;
    QString queryString;
    QVariantMap headers;
};

/// One failure of a report's chain: its type, its text and where it happened.
struct CrashException
{
    QString type;
    std::optional<QString> value;
    QStringList frames;
};

/// What a crash report would send. Every member that can hold text from the run passes the scrubbers first.
struct CrashEvent
{
    std::optional<CrashMessage> message;
    std::optional<CrashRequest> request;
    std::optional<QList<Breadcrumb>> breadcrumbs;
    QList<CrashException> exceptions;
    QVariantMap tags;
    QVariantMap extra;
    QVariantMap contexts;
    QVariantMap user;
};

} // namespace tavoni
