/*
 * Reads signed image addresses for book pages and for figures, and tells when figure addresses
 * should no longer be used. A page takes its expiry from the caller, while figure addresses work
 * theirs out from the time of receipt and the lifetime in the answer.
 */
#include "app/models/book/book_page.h"

#include "app/models/book/book_json_reading.h"

#include <QJsonObject>

#include <chrono>

namespace tavoni {

namespace {

constexpr std::chrono::seconds urlMargin { 120 };
constexpr int defaultLifetimeSeconds = 3600;

std::optional<QString> nonEmptyText(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<BookPage> BookPage::fromJson(const QJsonValue &json, time::Instant expiresAt)
{
    const QJsonObject object = json.toObject();
    const std::optional<int> page = book_json::truncatedNumber(object.value(QStringLiteral("page_no")));
    // The number alone decides whether a page is kept; a page with neither address is still
    // returned.
    if (!page)
        return std::nullopt;
    return BookPage { *page, nonEmptyText(object.value(QStringLiteral("small_url"))),
        nonEmptyText(object.value(QStringLiteral("large_url"))), expiresAt };
}

bool BookFigureUrls::expiredAt(time::Instant now) const
{
    // With an expiry of 12:00:00 this turns true at 11:58:00. Addresses given 120 seconds or less
    // to live count as expired on arrival.
    return now >= expiresAt - urlMargin;
}

std::optional<BookFigureUrls> BookFigureUrls::fromJson(const QJsonValue &json, time::Instant receivedAt)
{
    const QJsonValue figures = json.toObject().value(QStringLiteral("figures"));
    if (!figures.isObject())
        return std::nullopt;
    BookFigureUrls read;
    const QJsonObject entries = figures.toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry.value().isString())
            read.urls.insert(entry.key(), entry.value().toString());
    }
    const int lifetime = book_json::truncatedNumber(json.toObject().value(QStringLiteral("expires_in")))
                             .value_or(defaultLifetimeSeconds);
    // With the default of 3600 seconds, expiredAt turns true 3480 seconds after `receivedAt`.
    read.expiresAt = receivedAt + std::chrono::seconds(lifetime);
    return read;
}

} // namespace tavoni
