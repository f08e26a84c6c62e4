#pragma once

#include "tests/fakebackend/book_page_images.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tavoni::fakebackend {

/// What the server made of an uploaded PDF. JSON texts, so a test can hand any answer, readable or not.
struct FakeBook
{
    int pageCount = 0;
    /// The chapter list answer ({"version", "pages", "chapters"}).
    std::string manifestJson = R"({"chapters":[]})";
    /// One chapter's answer by chapter number ({"status", "blocks", "figures", "updated_at"}).
    std::map<int, std::string> chapterJson;
    /// None: the overview does not exist yet (404).
    std::optional<std::string> overviewJson;
    /// Figure id → whether a crop image exists, by chapter number; only figures with one get an address.
    std::map<int, std::map<std::string, bool>> figures;
    /// The figures' crop boxes by id. Page and figure images are drawn from these and the page count when first
    /// asked for, and served under "/media/books/<book id>/" without a bearer token, as signed addresses are.
    std::map<std::string, FigureCrop> crops;
    /// The uploaded PDF the images are drawn from; empty: one written with `pageCount` pages.
    std::string pdfPath;
};

/// The demo book: a 12-page PDF with printed labels i, ii, 1…10, page 7 unreadable; chapter 1 done (blocks in
/// sections [none, 0, 0, 1, none, 0], one figure with a crop and one without), chapter 2 failed with a retry
/// offered; an overview with one blank part; the images of its pages and of the one crop.
FakeBook demoBook();

/// The backend's book routes for local runs and integration tests: the chapter list, one chapter, the overview,
/// the signed page addresses (pages served by `first`/`last`), the figure addresses, the chapter retry (it queues
/// the chapter) and the finish estimate (12.8 minutes unless set). Every route wants a bearer token the fake
/// authentication service issued. Addresses point at "/media/books/…" on the port the request came to. Thread-safe.
///
/// Routes are named in the hooks as registered: "/api/v1/books/:bookId/chapters", "/api/v1/books/:bookId/chapters/:n",
/// "/api/v1/books/:bookId/overview", "/api/v1/books/:bookId/pages", "/api/v1/books/:bookId/chapters/:n/figure-urls",
/// "/api/v1/books/:bookId/chapters/:n/retry", "/api/v1/books/queue-estimate".
class FakeBookRoutes
{
public:
    FakeBookRoutes(FakeBackend &backend, const FakeAuthService &auth);
    ~FakeBookRoutes();
    FakeBookRoutes(const FakeBookRoutes &) = delete;
    FakeBookRoutes &operator=(const FakeBookRoutes &) = delete;

    /// Adds or replaces the book of the lecture `bookId`.
    void addBook(const std::string &bookId, FakeBook book);
    std::optional<FakeBook> book(const std::string &bookId) const;
    /// The estimate's "finish_minutes" JSON value (a number, a text, …); none leaves the key out.
    void setFinishMinutes(std::optional<std::string> json);

    /// The next `count` requests of `method` `route` are answered `status` with an error body before anything else
    /// is looked at. Throws std::invalid_argument for a route these routes do not serve.
    void failNext(const std::string &method, const std::string &route, int status, int count = 1);
    /// The next `count` requests of `method` `route` wait `pause` before their head.
    void stallNext(const std::string &method, const std::string &route, std::chrono::milliseconds pause, int count = 1);
    /// How many requests reached `method` `route` since the routes were made or the counts cleared.
    int requestCount(const std::string &method, const std::string &route) const;
    void clearCounts();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
