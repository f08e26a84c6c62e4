#pragma once

#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

namespace tavoni {

/// The signed image addresses of one PDF page.
struct BookPage
{
    int pageNo = 0;
    /// None when missing or empty.
    std::optional<QString> smallUrl;
    std::optional<QString> largeUrl;
    /// When the addresses stop working; the same for every page of one answer.
    time::Instant expiresAt;

    static std::optional<BookPage> fromJson(const QJsonValue &json, time::Instant expiresAt);

    bool operator==(const BookPage &) const = default;
};

/// The signed crop image addresses of one chapter's figures.
struct BookFigureUrls
{
    /// Figure id → address.
    QMap<QString, QString> urls;
    time::Instant expiresAt;

    /// Addresses are given up 120 s before they stop working, so none runs out while its image loads.
    bool expiredAt(time::Instant now) const;

    /// None unless "figures" is an object; entries that are not text to text are left out. Without a number of
    /// seconds to live, the addresses live an hour from `receivedAt`.
    static std::optional<BookFigureUrls> fromJson(const QJsonValue &json, time::Instant receivedAt);

    bool operator==(const BookFigureUrls &) const = default;
};

} // namespace tavoni
