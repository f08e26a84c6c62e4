/*
 * Serves the book API and its page images from memory, on a fake backend that runs the handlers on
 * its own threads. The handlers share one mutex-guarded state with the test-facing methods, so a
 * test can add books, arm faults and read counts while requests come in. An API request is
 * counted, may then pick up an armed pause, an armed failure or a 401, and otherwise reaches the
 * route's own answer. Image requests bypass these steps. Page and figure answers hand out
 * addresses that lead back to the image route, which draws a book's images on first use.
 */
#include "tests/fakebackend/fake_book_routes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

namespace tavoni::fakebackend {

namespace {

using RouteKey = std::pair<std::string, std::string>;

constexpr int addressLifetimeSeconds = 3600;

Reply error(int status, const char *code)
{
    // The code is pasted in unescaped, so it has to be free of quotes and backslashes.
    return Reply::json(status, std::string(R"({"error":")") + code + R"("})");
}

std::string compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Path segments arrive raw and are decoded here: "a%2Fb" becomes "a/b". `at` throws
// std::out_of_range if the route's pattern has no such name.
std::string param(const RecordedRequest &request, const char *name)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(request.params.at(name))).toStdString();
}

// The whole segment has to be an integer: "2" gives 2, while "2x" gives none, which the callers
// treat like an unknown chapter.
std::optional<int> numberParam(const RecordedRequest &request, const char *name)
{
    bool ok = false;
    const int value = QString::fromStdString(param(request, name)).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A missing key reads as an empty text, which is no integer either, so absent and malformed values
// both give none.
std::optional<int> queryNumber(const RecordedRequest &request, const char *key)
{
    bool ok = false;
    const int value
        = QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QString::fromLatin1(key)).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

/// "http://127.0.0.1:<port>" of the request, so addresses work on whatever port the server listens.
std::string originOf(const RecordedRequest &request)
{
    return "http://" + request.header("Host").value_or("127.0.0.1");
}

} // namespace

// Handlers hold `mutex` for their whole run, so requests to these routes are worked out one after
// another. `auth` is a reference: the service has to outlive requests that are still running.
struct FakeBookRoutes::State
{
    explicit State(const FakeAuthService &service)
        : auth(service)
    {
    }

    const FakeAuthService &auth;
    mutable std::mutex mutex;
    std::map<std::string, FakeBook> books;
    std::map<std::string, std::map<std::string, std::string>> images; // book id → address → PNG bytes
    std::optional<std::string> finishMinutes = std::string("12.8");
    // Filled while the API routes are registered. The image route is not entered, so faults cannot
    // be armed for it.
    std::set<RouteKey> served;
    std::map<RouteKey, int> counts;
    std::map<RouteKey, std::pair<int, int>> failures; // route → status, requests left
    std::map<RouteKey, std::pair<std::chrono::milliseconds, int>> stalls; // route → pause, requests left

    bool signedIn(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        return header && header->rfind("Bearer ", 0) == 0 && auth.isAccessTokenValid(header->substr(7));
    }

    // The caller holds the mutex. `route` is the registered pattern, such as
    // "/api/v1/books/:bookId/pages", not a concrete path; a misspelt one throws instead of arming
    // a fault that no request would meet.
    void checkServed(const std::string &method, const std::string &route) const
    {
        if (!served.count({ method, route }))
            throw std::invalid_argument("the book routes do not serve " + method + " " + route);
    }
};

FakeBookRoutes::FakeBookRoutes(FakeBackend &backend, const FakeAuthService &auth)
    : m_state(std::make_shared<State>(auth))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    const auto route = [&backend, weak, this](const char *method, const char *path, auto answer) {
        m_state->served.insert({ method, path });
        backend.on(method, path, [weak, answer, key = RouteKey(method, path)](const RecordedRequest &request) {
            // Taken before the lock and so released after it: the mutex outlives its guard even if
            // the routes object is destroyed meanwhile.
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
            std::lock_guard lock(state->mutex);
            // Counted ahead of failures and sign-in, so refused requests show up in `requestCount`
            // too.
            ++state->counts[key];
            std::chrono::milliseconds pause { 0 };
            if (const auto it = state->stalls.find(key); it != state->stalls.end()) {
                pause = it->second.first;
                // Armed with a count of 2, the entry serves two requests and is dropped with the
                // second. Pauses and failures are kept apart, so one request can use up one of
                // both.
                if (--it->second.second == 0)
                    state->stalls.erase(it);
            }
            Reply reply;
            if (const auto it = state->failures.find(key); it != state->failures.end()) {
                const int status = it->second.first;
                if (--it->second.second == 0)
                    state->failures.erase(it);
                reply = error(status, "INJECTED_FAILURE");
            } else if (!state->signedIn(request)) {
                reply = error(401, "UNAUTHORIZED");
            } else {
                reply = answer(*state, request);
            }
            // The pause travels with the reply, so the mutex is not held while it lasts.
            reply.delay = pause;
            return reply;
        });
    };
    // The routes of one book: an unknown id is 404 before the route's own answer runs.
    const auto bookRoute = [&route](const char *method, const char *path, auto answer) {
        route(method, path, [answer](State &state, const RecordedRequest &request) {
            const auto it = state.books.find(param(request, "bookId"));
            if (it == state.books.end())
                return error(404, "BOOK_NOT_FOUND");
            // The book is handed over by reference under the lock, which is how the retry route
            // changes the stored manifest.
            return answer(it->second, request);
        });
    };

    // The image addresses stand for signed storage addresses: they carry no bearer token.
    backend.on("GET", "/media/books/:bookId/:folder/:file", [weak](const RecordedRequest &request) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
        std::lock_guard lock(state->mutex);
        const auto book = state->books.find(param(request, "bookId"));
        if (book == state->books.end())
            return error(404, "BOOK_NOT_FOUND");
        // Drawn when first asked for: most runs never show a page.
        auto &images = state->images[book->first];
        if (images.empty())
            images = renderBookImages(book->second.pageCount, book->second.crops, book->second.pdfPath);
        // Keys are the last two parts of the address, such as "4/s.png" or "fig/f7.png".
        const auto image = images.find(param(request, "folder") + "/" + param(request, "file"));
        if (image == images.end())
            return error(404, "IMAGE_NOT_FOUND");
        Reply reply;
        reply.body = image->second;
        reply.contentType = "image/png";
        return reply;
    });
    bookRoute("GET", "/api/v1/books/:bookId/chapters",
        [](FakeBook &book, const RecordedRequest &) { return Reply::json(200, book.manifestJson); });
    bookRoute("GET", "/api/v1/books/:bookId/chapters/:n", [](FakeBook &book, const RecordedRequest &request) {
        const std::optional<int> number = numberParam(request, "n");
        const auto it = number ? book.chapterJson.find(*number) : book.chapterJson.end();
        if (it == book.chapterJson.end())
            return error(404, "CHAPTER_NOT_FOUND");
        return Reply::json(200, it->second);
    });
    bookRoute("GET", "/api/v1/books/:bookId/overview", [](FakeBook &book, const RecordedRequest &) {
        if (!book.overviewJson)
            return error(404, "OVERVIEW_NOT_FOUND");
        return Reply::json(200, *book.overviewJson);
    });
    bookRoute("GET", "/api/v1/books/:bookId/pages", [](FakeBook &book, const RecordedRequest &request) {
        const std::optional<int> first = queryNumber(request, "first");
        const std::optional<int> last = queryNumber(request, "last");
        // Pages count from 1. A window past the end is cut, not refused: on a 12-page book, 1 to
        // 40 lists 12 pages and 13 to 14 lists none, both with 200.
        if (!first || !last || *first < 1 || *last < *first)
            return error(400, "BAD_PAGE_RANGE");
        const std::string base = originOf(request) + "/media/books/" + param(request, "bookId") + "/";
        QJsonArray pages;
        for (int page = *first; page <= std::min(*last, book.pageCount); ++page) {
            const std::string stem = base + std::to_string(page);
            pages.append(QJsonObject { { "page_no", page }, { "small_url", QString::fromStdString(stem + "/s.png") },
                { "large_url", QString::fromStdString(stem + "/l.png") } });
        }
        return Reply::json(200, compact({ { "expires_in", addressLifetimeSeconds }, { "pages", pages } }));
    });
    bookRoute(
        "GET", "/api/v1/books/:bookId/chapters/:n/figure-urls", [](FakeBook &book, const RecordedRequest &request) {
            const std::optional<int> number = numberParam(request, "n");
            QJsonObject urls;
            // A chapter without figures gives 200 with an empty object, not 404.
            if (number && book.figures.count(*number)) {
                for (const auto &[id, cropped] : book.figures.at(*number)) {
                    if (cropped) {
                        urls.insert(QString::fromStdString(id),
                            QString::fromStdString(originOf(request) + "/media/books/" + param(request, "bookId")
                                + "/fig/" + id + ".png"));
                    }
                }
            }
            return Reply::json(200, compact({ { "figures", urls }, { "expires_in", addressLifetimeSeconds } }));
        });
    bookRoute("POST", "/api/v1/books/:bookId/chapters/:n/retry", [](FakeBook &book, const RecordedRequest &request) {
        const std::optional<int> number = numberParam(request, "n");
        // The manifest is kept as text, so it is parsed, edited and written back. An unreadable
        // one parses to an empty object and ends in the 404 below with the stored text untouched.
        QJsonObject manifest = QJsonDocument::fromJson(QByteArray::fromStdString(book.manifestJson)).object();
        QJsonArray chapters = manifest.value("chapters").toArray();
        bool found = false;
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            QJsonObject chapter = chapters.at(i).toObject();
            if (number && chapter.value("chapter_no").toInt() == *number) {
                // Both conditions are needed. The first retry changes both, so a second one gets
                // 409.
                if (chapter.value("status").toString() != "failed" || !chapter.value("can_retry").toBool())
                    return error(409, "CHAPTER_NOT_RETRYABLE");
                chapter.insert("status", "retry_queued");
                chapter.insert("can_retry", false);
                chapters.replace(i, chapter);
                found = true;
            }
        }
        if (!found)
            return error(404, "CHAPTER_NOT_FOUND");
        manifest.insert("chapters", chapters);
        book.manifestJson = compact(manifest);
        return Reply::json(200, R"({"status":"retry_queued"})");
    });
    route("GET", "/api/v1/books/queue-estimate", [](State &state, const RecordedRequest &request) {
        // `pages` has to be an integer, but its value does not affect the estimate.
        if (!queryNumber(request, "pages"))
            return error(400, "BAD_PAGE_COUNT");
        if (!state.finishMinutes)
            return Reply::json(200, "{}");
        // Spliced in as raw JSON: 12.8 arrives as a number, and a string value has to bring its
        // own quotes.
        return Reply::json(200, R"({"finish_minutes":)" + *state.finishMinutes + "}");
    });
}

// Drops the reference the object holds; requests that come later find no state and get 503.
FakeBookRoutes::~FakeBookRoutes() = default;

void FakeBookRoutes::addBook(const std::string &bookId, FakeBook book)
{
    std::lock_guard lock(m_state->mutex);
    m_state->books[bookId] = std::move(book);
    // Images drawn for the replaced book would show its old pages and crops; without them the next
    // image request draws afresh.
    m_state->images.erase(bookId);
}

std::optional<FakeBook> FakeBookRoutes::book(const std::string &bookId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->books.find(bookId);
    if (it == m_state->books.end())
        return std::nullopt;
    // A copy, so the caller can read it without the lock while requests go on changing the stored
    // book.
    return it->second;
}

void FakeBookRoutes::setFinishMinutes(std::optional<std::string> json)
{
    std::lock_guard lock(m_state->mutex);
    m_state->finishMinutes = std::move(json);
}

void FakeBookRoutes::failNext(const std::string &method, const std::string &route, int status, int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->checkServed(method, route);
    // Arming a route again replaces what was left of the earlier order; the counts do not add up.
    m_state->failures[{ method, route }] = { status, count };
}

void FakeBookRoutes::stallNext(
    const std::string &method, const std::string &route, std::chrono::milliseconds pause, int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->checkServed(method, route);
    m_state->stalls[{ method, route }] = { pause, count };
}

int FakeBookRoutes::requestCount(const std::string &method, const std::string &route) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->counts.find({ method, route });
    return it == m_state->counts.end() ? 0 : it->second;
}

void FakeBookRoutes::clearCounts()
{
    std::lock_guard lock(m_state->mutex);
    // Armed failures and pauses stay in force.
    m_state->counts.clear();
}

FakeBook demoBook()
{
    FakeBook book;
    book.pageCount = 12;
    // `first_page` and `last_page` are positions in the PDF, not printed labels: chapter 1 starts
    // at position 3, which is labelled "1", and chapter 2 ends at 12, the page count.
    book.manifestJson = R"({"version":"v3",
 "pages":{"page_count":12,"label_source":"pdf","labels":["i","ii","1","2","3","4","5","6","7","8","9","10"],"unreadable":[7]},
 "chapters":[
  {"chapter_no":1,"title":"세포의 구조","first_page":3,"last_page":7,"status":"done","can_retry":false,
   "updated_at":"2026-03-01T09:00:00.000Z","gist":"세포막·핵·소기관",
   "sections":[{"title":"세포막","first_page":3,"last_page":4},{"title":"핵","first_page":5,"last_page":7}]},
  {"chapter_no":2,"title":"세포 분열","first_page":8,"last_page":12,"status":"failed","can_retry":true,
   "updated_at":"2026-03-01T09:00:00.000Z"}]})";
    book.chapterJson[1] = R"({"status":"done","updated_at":"2026-03-01T09:00:00.000Z",
 "blocks":[{"section":null,"md":"## 개요\n세포는 생명의 기본 단위예요 (p.1)."},
  {"section":0,"md":"세포막은 인지질 이중층이에요."},{"section":0,"figure":"f7"},
  {"section":1,"md":"핵은 유전 정보를 담아요. p. 3~5 참고."},{"section":null,"md":"---"},
  {"section":0,"figure":"f8"}],
 "figures":[{"id":"f7","page_no":4,"bbox":[0.1,0.2,0.9,0.6],"crop":{"attempt_id":"a1","w":800,"h":400}},
  {"id":"f8","page_no":5,"bbox":[0.15,0.3,0.85,0.7]}]})";
    book.chapterJson[2] = R"({"status":"failed"})";
    // Has to agree with the chapter text above: f7 has a "crop" entry there and f8 has none. The
    // crop below repeats f7's page 4 and its "bbox".
    book.figures[1] = { { "f7", true }, { "f8", false } };
    book.crops = { { "f7", { 4, 0.1, 0.2, 0.9, 0.6 } } };
    book.overviewJson = R"({"lead_md":"세포의 구조와 분열을 다뤄요.","updated_at":"2026-03-01T09:00:00.000Z",
 "chapters":[{"chapter_no":1,"heading":"세포의 구조","md":"- 세포막은 물질의 출입을 조절해요.\n- 핵은 유전 정보를 담아요."},
  {"chapter_no":2,"heading":"세포 분열","md":"  "}],
 "self_check":[{"chapter_no":1,"q":"세포막의 주성분은?","a":"인지질"},{"chapter_no":2,"q":"체세포 분열의 결과는?","a":"같은 딸세포 두 개"}]})";
    return book;
}

} // namespace tavoni::fakebackend
