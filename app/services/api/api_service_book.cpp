/*
 * Fetches books from the backend: overview, chapter list, chapter text, figure and page addresses,
 * chapter retries and a waiting-time estimate. Paths below a single book come from bookSegments();
 * most answers pass through sendForMap(), which rejects a reply that is no object, and then
 * through objectOf() into the JSON form the book readers take. The overview goes through send()
 * instead, so that a 404 can be caught apart from a malformed reply. Addresses that expire are
 * dated from the local clock, read after the answer has arrived.
 */
#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"
#include "platform/time/clock.h"

#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavoni {

namespace {

// Seconds; used when "expires_in" is absent or null.
constexpr int defaultPageLifetimeSeconds = 3600;
// Seconds, one day: a longer lifetime from the server is cut to this.
constexpr int maxPageLifetimeSeconds = 86400;
// Minutes in 365 days (365 × 24 × 60); an estimate of exactly this is still accepted.
constexpr int maxFinishMinutes = 525600;

// Keeps the parts as separate segments and leaves joining them to api::request(). For book "b1"
// and { "chapters", "3" } it gives books, b1, chapters, 3.
QStringList bookSegments(const QString &bookId, std::initializer_list<QString> rest = {})
{
    QStringList segments { QStringLiteral("books"), bookId };
    segments.append(QStringList(rest));
    return segments;
}

QJsonObject objectOf(const QVariantMap &map)
{
    return QJsonObject::fromVariantMap(map);
}

} // namespace

QCoro::Task<std::optional<BookOverview>> ApiService::getBookOverview(QString bookId)
{
    http::Request request = api::request("GET", bookSegments(bookId, { QStringLiteral("overview") }));
    QVariant reply;
    try {
        // Only the request sits inside the try. The shape check comes after it, so a malformed
        // overview fails with its own error and is never taken for one that is not written yet.
        reply = co_await send(std::move(request));
    } catch (const http::RequestFailure &failure) {
        // The overview is written after the chapters; until then the server has none.
        if (failure.status() == 404)
            co_return std::nullopt;
        throw;
    }
    co_return BookOverview::fromJson(objectOf(api::requireMap(reply, QStringLiteral("books/{id}/overview"))), {});
}

QCoro::Task<BookManifest> ApiService::getBookChapters(QString bookId)
{
    http::Request request = api::request("GET", bookSegments(bookId, { QStringLiteral("chapters") }));
    const QVariantMap reply = co_await sendForMap(std::move(request), "books/{id}/chapters");
    co_return BookManifest::fromJson(objectOf(reply), std::nullopt);
}

QCoro::Task<std::optional<BookChapterBody>> ApiService::getBookChapter(QString bookId, int chapterNo)
{
    http::Request request
        = api::request("GET", bookSegments(bookId, { QStringLiteral("chapters"), QString::number(chapterNo) }));
    const QVariantMap reply = co_await sendForMap(std::move(request), "books/{id}/chapters/{n}");
    co_return BookChapterBody::fromJson(objectOf(reply));
}

QCoro::Task<BookFigureUrls> ApiService::getBookFigureUrls(QString bookId, int chapterNo, async::CancelToken cancel)
{
    http::Request request = api::request("GET",
        bookSegments(
            bookId, { QStringLiteral("chapters"), QString::number(chapterNo), QStringLiteral("figure-urls") }));
    request.cancelToken = std::move(cancel);
    const QVariantMap reply = co_await sendForMap(std::move(request), "books/{id}/chapters/{n}/figure-urls");
    // The clock is read once the answer is in, so time spent waiting for the server does not count
    // against the addresses' lifetime.
    const std::optional<BookFigureUrls> urls = BookFigureUrls::fromJson(objectOf(reply), time::clock().now());
    if (!urls)
        throw FormatError(QStringLiteral("그림 조각 주소 응답 모양이 아니에요"));
    co_return *urls;
}

QCoro::Task<QList<BookPage>> ApiService::getBookPages(QString bookId, int first, int last, async::CancelToken cancel)
{
    http::Request request = api::request("GET", bookSegments(bookId, { QStringLiteral("pages") }));
    request.url.setQuery(QStringLiteral("first=%1&last=%2").arg(first).arg(last));
    request.cancelToken = std::move(cancel);
    const QVariantMap reply = co_await sendForMap(std::move(request), "books/{id}/pages");
    const QVariant lifetime = reply.value(QStringLiteral("expires_in"));
    if (!isJsonNull(lifetime) && !isJsonNumber(lifetime))
        throw FormatError(QStringLiteral("expires_in is a %1, not a number").arg(jsonTypeName(lifetime)));
    // Clamped before the conversion: a huge or negative lifetime would overflow it or mark every address stale.
    const qint64 seconds = isJsonNumber(lifetime)
        ? qint64(std::trunc(std::clamp(lifetime.toDouble(), 0.0, double(maxPageLifetimeSeconds))))
        : defaultPageLifetimeSeconds;
    // One instant is shared by all pages of the answer, so they expire together.
    const time::Instant expiresAt = time::clock().now() + std::chrono::seconds(seconds);
    QList<BookPage> pages;
    // A missing or non-list "pages" gives an empty array, and thus an empty result instead of an
    // error. Pages that cannot be read are skipped, so the result may be shorter than the range
    // asked for and must not be indexed by page number.
    for (const QJsonValue item : objectOf(reply).value(QStringLiteral("pages")).toArray()) {
        if (std::optional<BookPage> page = BookPage::fromJson(item, expiresAt))
            pages.append(*page);
    }
    co_return pages;
}

QCoro::Task<QString> ApiService::retryBookChapter(QString bookId, int chapterNo)
{
    http::Request request = api::request("POST",
        bookSegments(bookId, { QStringLiteral("chapters"), QString::number(chapterNo), QStringLiteral("retry") }));
    const QVariantMap reply = co_await sendForMap(std::move(request), "books/{id}/chapters/{n}/retry");
    const QVariant status = reply.value(QStringLiteral("status"));
    // The server took the retry whatever it wrote beside it; a status that is no text must not turn that success
    // into a failure the user sees.
    if (status.typeId() == QMetaType::QString)
        co_return status.toString();
    co_return QStringLiteral("retry_queued");
}

QCoro::Task<std::optional<int>> ApiService::getBookFinishMinutes(int pageCount)
{
    http::Request request = api::request("GET", { QStringLiteral("books"), QStringLiteral("queue-estimate") });
    request.url.setQuery(QStringLiteral("pages=%1").arg(pageCount));
    const QVariantMap reply = co_await sendForMap(std::move(request), "books/queue-estimate");
    const QVariant minutes = reply.value(QStringLiteral("finish_minutes"));
    // Null means the server has no estimate and is a normal result, so it must be tested before
    // the number check, which would throw on it.
    if (isJsonNull(minutes))
        co_return std::nullopt;
    if (!isJsonNumber(minutes))
        throw FormatError(QStringLiteral("finish_minutes is a %1, not a number").arg(jsonTypeName(minutes)));
    // An estimate beyond a year is no estimate, and converting it would overflow.
    const double value = minutes.toDouble();
    // isfinite() is needed beside the range test because both comparisons are false for NaN, which
    // would then reach the conversion to int. A value of 12.9 gives 12, while -1 and 525601 give
    // none.
    if (!std::isfinite(value) || value < 0.0 || value > double(maxFinishMinutes))
        co_return std::nullopt;
    co_return int(std::trunc(value));
}

} // namespace tavoni
