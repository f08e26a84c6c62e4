/*
 * Exercises the book routes over real HTTP, with a signed-in client and the demo book in place.
 * The fixture starts the backend, obtains a token from the fake authentication service and then
 * stores the book, so the tests begin with ready data. API calls go through the project's client,
 * and both successes and refusals come back as a status with a body. Images are fetched with a
 * bare Qt request instead, which shows that their addresses need no token.
 */
#include "platform/http/client.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/support/event_loop.h"

#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

namespace tavoni::fakebackend {
namespace {

using namespace std::chrono_literals;

struct Answer
{
    int status = 0;
    // Empty when the response body is not a JSON object.
    QVariantMap body;
};

// The book routes over HTTP, signed in as the demo account, with the demo book under "b1".
class BookRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        client = std::make_unique<http::Client>(
            http::ClientOptions { .baseUrl = QUrl(QString::fromStdString(backend.baseUrl())) });
        const FakeAuthUser demo = auth.demoUser();
        http::Request signIn;
        signIn.method = "POST";
        // An absolute address: the sign-in goes to the authentication service's own base, not to
        // the client's.
        signIn.url = QUrl(QString::fromStdString(auth.baseUrl() + "/token?grant_type=password"));
        signIn.setJson(QJsonDocument(QJsonObject {
            { "email", QString::fromStdString(demo.email) }, { "password", QString::fromStdString(demo.password) } }));
        token = test::await(client->send(signIn)).body.toMap().value("access_token").toString();
        books.addBook("b1", demoBook());
    }

    void TearDown() override
    {
        // The network manager is not owned by the fixture, so its kept-alive connections could
        // outlast this test and its server.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    Answer call(const char *method, const QString &path, bool signedIn = true)
    {
        http::Request request;
        request.method = method;
        request.url = QUrl(path);
        if (signedIn)
            request.headers.set("Authorization", "Bearer " + token);
        try {
            const http::Response response = test::await(client->send(request));
            return { response.status, response.body.toMap() };
        } catch (const http::RequestFailure &failure) {
            // The client throws for a refused request; folding that into an `Answer` lets a test
            // compare 404 or 409 like any other status.
            return { failure.status(), failure.body().toMap() };
        }
    }

    // An image's status and bytes, asked without a bearer token.
    std::pair<int, QByteArray> fetch(const QString &url)
    {
        // An absolute address passes through `resolved` unchanged, and a bare path is placed on
        // this test's server, so both forms can be given.
        QNetworkRequest request(QUrl(QString::fromStdString(backend.baseUrl())).resolved(QUrl(url)));
        std::unique_ptr<QNetworkReply> reply(http::threadNetworkManager().get(request));
        QEventLoop loop;
        // Connected before the loop runs, and the reply finishes through that loop, so the signal
        // cannot be missed.
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The status reads as 0 if no HTTP answer came at all.
        return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
    }

    // Order matters: the service and the routes register on the backend, and the routes refer to
    // the service. Destruction runs the other way round, so what is referred to goes last.
    FakeBackend backend;
    FakeAuthService auth { backend };
    FakeBookRoutes books { backend, auth };
    std::unique_ptr<http::Client> client;
    QString token;
};

TEST_F(BookRoutesTest, DemoBookAnswersItsChaptersOverviewPagesAndFigures)
{
    const Answer chapters = call("GET", "/api/v1/books/b1/chapters");
    EXPECT_EQ(chapters.status, 200);
    EXPECT_EQ(chapters.body.value("chapters").toList().size(), 2);
    EXPECT_EQ(call("GET", "/api/v1/books/b1/chapters/1").body.value("blocks").toList().size(), 6);
    EXPECT_EQ(call("GET", "/api/v1/books/b1/overview").status, 200);
    // The missing book is asked for with a token, since without one the answer would be 401 before
    // the book is looked up.
    EXPECT_EQ(call("GET", "/api/v1/books/other/chapters").status, 404);
    EXPECT_EQ(call("GET", "/api/v1/books/b1/chapters", false).status, 401);

    const Answer pages = call("GET", "/api/v1/books/b1/pages?first=1&last=40");
    const QVariantList listed = pages.body.value("pages").toList();
    ASSERT_EQ(listed.size(), 12) << "the window stops at the last page";
    EXPECT_TRUE(listed.last().toMap().value("small_url").toString().endsWith("/media/books/b1/12/s.png"));
    EXPECT_EQ(pages.body.value("expires_in").toInt(), 3600);

    const QVariantMap figures = call("GET", "/api/v1/books/b1/chapters/1/figure-urls").body.value("figures").toMap();
    EXPECT_EQ(figures.keys(), QStringList { "f7" }) << "only the figure with a crop has an address";
    EXPECT_EQ(call("GET", "/api/v1/books/queue-estimate?pages=12").body.value("finish_minutes").toDouble(), 12.8);
}

TEST_F(BookRoutesTest, PageAndFigureAddressesServeTheirImagesWithoutABearer)
{
    // A window from 4 to 4 holds one page, so index 0 is page 4, the page figure f7 is cut from.
    const QVariantMap page
        = call("GET", "/api/v1/books/b1/pages?first=4&last=4").body.value("pages").toList()[0].toMap();
    const QString figure
        = call("GET", "/api/v1/books/b1/chapters/1/figure-urls").body.value("figures").toMap().value("f7").toString();
    // The figure's size follows from the large page: 0.8 of 800 is 640, and 0.4 of 1132 is 452.8,
    // rounded to 453.
    const struct
    {
        QString url;
        QSize size;
    } cases[] = {
        { page.value("small_url").toString(), QSize(160, 226) },
        { page.value("large_url").toString(), QSize(800, 1132) },
        // The crop's box on the large page: [0.1, 0.2, 0.9, 0.6].
        { figure, QSize(640, 453) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const auto [status, bytes] = fetch(c.url);
        EXPECT_EQ(status, 200);
        // Bytes that are not a PNG decode to a null image, whose size matches none of the cases.
        EXPECT_EQ(QImage::fromData(bytes, "PNG").size(), c.size);
    }
    EXPECT_NE(fetch(page.value("small_url").toString()).second,
        fetch(QString(page.value("small_url").toString()).replace("/4/", "/5/")).second)
        << "each page is drawn as itself";
    // Page 13 lies past the 12 pages of a known book; the next line asks for an unknown book.
    EXPECT_EQ(fetch("/media/books/b1/13/s.png").first, 404);
    EXPECT_EQ(fetch("/media/books/other/4/s.png").first, 404);
}

TEST_F(BookRoutesTest, RetryQueuesAFailedChapterOnceAndFaultsComePerRoute)
{
    EXPECT_EQ(call("POST", "/api/v1/books/b1/chapters/2/retry").body.value("status"), "retry_queued");
    EXPECT_EQ(call("POST", "/api/v1/books/b1/chapters/2/retry").status, 409) << "no longer offered";
    EXPECT_EQ(call("GET", "/api/v1/books/b1/chapters").body.value("chapters").toList().at(1).toMap().value("status"),
        "retry_queued");

    // Armed for two requests, so the third gets the real answer.
    books.failNext("GET", "/api/v1/books/:bookId/overview", 500, 2);
    EXPECT_EQ(call("GET", "/api/v1/books/b1/overview").status, 500);
    EXPECT_EQ(call("GET", "/api/v1/books/b1/overview").status, 500);
    EXPECT_EQ(call("GET", "/api/v1/books/b1/overview").status, 200);
    // The two injected failures are counted along with the success.
    EXPECT_EQ(books.requestCount("GET", "/api/v1/books/:bookId/overview"), 3);
    EXPECT_THROW(books.failNext("GET", "/api/v1/elsewhere", 500), std::invalid_argument);
}

} // namespace
} // namespace tavoni::fakebackend
