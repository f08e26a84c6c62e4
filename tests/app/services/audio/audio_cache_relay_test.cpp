/*
 * Runs a real HTTP client against the local relay that serves a lecture's audio while, or after,
 * it is downloaded to a cache file. The fake backend sets the pace of the download, and the
 * requests it records tell whether a range was answered from the file or fetched from the link.
 * Client calls run on a second thread while the test thread keeps the event loop turning. The
 * usual order is to start the source, hand it to `serve`, and request the address that comes back.
 */
#include "app/services/audio/audio_cache_relay.h"
#include "tests/app/services/audio/audio_link_fixture.h"

#include <httplib.h>

#include <chrono>
#include <future>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;

/// An answer of the relay as the player's HTTP client sees it.
struct Answer
{
    int status = 0; // 0: no answer at all
    std::string body;
    httplib::Headers headers;

    // Gives an empty text for a header that was not sent, so comparing with "" also asserts its
    // absence. Names match without regard to case, as httplib's header map compares them that way.
    std::string header(const char *name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Adds the client side to the audio fixture: ways to send a request to a served address, and ways
// to compare the answer with the source bytes and with what the link saw.
class AudioCacheRelayTest : public AudioLinkTest
{
protected:
    /// Sends one raw request (path as written, no clean-up of ".." or case) from another thread while this one
    /// runs the event loop the relay's passed-through fetches need.
    Answer ask(const QUrl &served, const std::string &method, const std::string &path, std::string range = {})
    {
        const int port = served.port();
        // The lambda copies what it needs, so the client thread shares no strings or URL with this
        // one.
        auto answered = std::async(std::launch::async, [=] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60);
            httplib::Request request;
            request.method = method;
            request.path = path;
            if (!range.empty())
                request.headers.emplace("Range", range);
            // A failed exchange has no response to read. It becomes a default `Answer` with status
            // 0, which tests can tell apart from an HTTP error.
            const httplib::Result result = client.send(request);
            return result ? Answer { result->status, result->body, result->headers } : Answer {};
        });
        // A fatal assertion would need a function that returns void. After a timeout the failure
        // is noted, and `get` below still waits for the client thread to end.
        EXPECT_TRUE(spinUntil([&] { return answered.wait_for(0s) == std::future_status::ready; }, 60s));
        return answered.get();
    }
    Answer get(const QUrl &served, std::string range = {})
    {
        return ask(served, "GET", served.path().toStdString(), std::move(range));
    }

    /// Like `get`, but keeps the status and the bytes that came even when the answer ends early.
    Answer received(const QUrl &served, std::string range = {})
    {
        auto answered
            = std::async(std::launch::async, [port = served.port(), path = served.path().toStdString(), range] {
                  httplib::Client client("127.0.0.1", port);
                  client.set_read_timeout(60);
                  httplib::Headers headers;
                  if (!range.empty())
                      headers.emplace("Range", range);
                  Answer answer;
                  // The return value is left unused: when the body breaks off it reports an error
                  // in place of a response, while `answer` already holds the status, headers and
                  // bytes gathered by the two callbacks.
                  client.Get(
                      path, headers,
                      [&](const httplib::Response &head) {
                          answer.status = head.status;
                          answer.headers = head.headers;
                          return true;
                      },
                      [&](const char *data, std::size_t length) {
                          answer.body.append(data, length);
                          return true;
                      });
                  return answer;
              });
        EXPECT_TRUE(spinUntil([&] { return answered.wait_for(0s) == std::future_status::ready; }, 60s));
        return answered.get();
    }

    // Cuts the expected body out of the source audio. `first` must not lie beyond the end, or
    // `substr` throws; a `length` that reaches past the end is shortened.
    std::string slice(std::size_t first, std::size_t length) const { return bytes.toStdString().substr(first, length); }
    // The download itself also shows up in the recorded requests, so a Range header is what marks
    // a fetch made for the player's range.
    bool anyRangeReachedTheLink() const
    {
        for (const fakebackend::RecordedRequest &request : linkRequests()) {
            if (request.header("Range"))
                return true;
        }
        return false;
    }
};

// Once the download is complete, ranges follow from the known size of 307200 bytes and none of
// them needs the link.
TEST_F(AudioCacheRelayTest, serves_the_finished_cache_whole_in_one_range_and_by_head)
{
    CachingAudioSource source(link(), cacheFile());
    source.start();
    // Without this wait the relay could meet a running download, and the last check of the test
    // would depend on timing.
    ASSERT_TRUE(completionOf(source));
    AudioCacheRelay relay;
    const QUrl served = relay.serve(source);
    const std::size_t n = bytes.size();
    const std::string total = "/" + std::to_string(n);

    struct Case
    {
        std::string method;
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
        std::string contentLength;
    };
    // With n = 307200, "bytes=-50" means 307150-307199. An end past the file is pulled back to
    // 307199, so the range from n - 5 yields 5 bytes, while a start at n itself has nothing to
    // give and gets 416. HEAD answers carry the same lengths as GET but no body.
    const Case cases[] = {
        { "GET", "", 200, slice(0, n), "", std::to_string(n) },
        { "GET", "bytes=100-199", 206, slice(100, 100), "bytes 100-199" + total, "100" },
        { "GET", "bytes=-50", 206, slice(n - 50, 50),
            "bytes " + std::to_string(n - 50) + "-" + std::to_string(n - 1) + total, "50" },
        { "GET", "bytes=" + std::to_string(n - 10) + "-", 206, slice(n - 10, 10),
            "bytes " + std::to_string(n - 10) + "-" + std::to_string(n - 1) + total, "10" },
        { "GET", "bytes=" + std::to_string(n - 5) + "-" + std::to_string(n + 500), 206, slice(n - 5, 5),
            "bytes " + std::to_string(n - 5) + "-" + std::to_string(n - 1) + total, "5" },
        { "GET", "bytes=" + std::to_string(n) + "-", 416, "", "bytes */" + std::to_string(n), "" },
        { "HEAD", "", 200, "", "", std::to_string(n) },
        { "HEAD", "bytes=0-99", 206, "", "bytes 0-99" + total, "100" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method + " " + c.range);
        const Answer answer = ask(served, c.method, served.path().toStdString(), c.range);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.header("Content-Range"), c.contentRange);
        // An empty expected length means that the header is not checked, as in the 416 row.
        if (!c.contentLength.empty()) {
            EXPECT_EQ(answer.header("Content-Length"), c.contentLength);
        }
        if (c.status != 416) {
            EXPECT_EQ(answer.header("Accept-Ranges"), "bytes");
            EXPECT_EQ(answer.header("Content-Type"), "audio/mp4");
        }
    }
    EXPECT_FALSE(anyRangeReachedTheLink());
}

// The requested range starts near the front, where the download already is or soon will be, so the
// relay waits for the file to grow instead of asking the link again.
TEST_F(AudioCacheRelayTest, a_range_the_download_is_writing_comes_from_the_growing_file)
{
    // At 100 KiB a second the 300 KiB take about three seconds, long enough for the request to
    // overlap the download.
    throttle(100 * 1024);
    CachingAudioSource source(link(), cacheFile());
    source.start();
    AudioCacheRelay relay;
    const QUrl served = relay.serve(source);

    const Answer answer = get(served, "bytes=1000-");

    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.body, slice(1000, bytes.size() - 1000));
    EXPECT_FALSE(anyRangeReachedTheLink());
    EXPECT_TRUE(completionOf(source));
}

// The range starts at 307200 - 1000 = 306200, far more than the 16 KiB the relay may wait ahead of
// a download that crawls along at 4 KiB a second. The whole file would take about 75 seconds.
TEST_F(AudioCacheRelayTest, a_range_far_beyond_the_download_is_fetched_from_the_link_and_not_stored)
{
    throttle(4 * 1024);
    CachingAudioSource source(link(), cacheFile());
    source.start();
    AudioCacheRelay relay(AudioCacheRelay::Options { .waitAheadBytes = 16 * 1024 });
    const QUrl served = relay.serve(source);
    const std::size_t first = bytes.size() - 1000;

    const Answer answer = get(served, "bytes=" + std::to_string(first) + "-");

    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.body, slice(first, 1000));
    EXPECT_TRUE(anyRangeReachedTheLink());
    // A part file still shorter than the start of the range shows that the fetched bytes were not
    // written into it, which would have left a gap in the cache.
    EXPECT_LT(QFileInfo(partFile()).size(), qint64(first));
    EXPECT_LT(source.progress(), 1.0);
}

// Storage may answer without a length; the player must not wait for the whole download before its first byte.
TEST_F(AudioCacheRelayTest, a_download_without_a_length_is_relayed_as_it_comes)
{
    struct Case
    {
        const char *what;
        std::optional<std::size_t> stallAt;
        std::string range;
        std::string body;
    };
    // The stalled row expects exactly the first 153600 bytes: what arrived before the stall is
    // passed on, and then the answer ends.
    const std::size_t half = bytes.size() / 2;
    const Case cases[] = {
        { "the whole file", std::nullopt, "", bytes.toStdString() },
        { "a range gets the whole file", std::nullopt, "bytes=1000-", bytes.toStdString() },
        { "a download that stalls halfway", half, "", slice(0, half) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Paced, so the relay sees a download still running (a finished one has a length and serves ranges).
        files.setServing(name, { .bytesPerSecond = 200 * 1024, .announceLength = false, .stallAt = c.stallAt });
        CachingAudioSource source(link(), cacheFile());
        source.start();
        // The stalling row gives up after 500 ms to keep the test short. The other rows need about
        // 1.5 seconds for their 300 KiB at 200 KiB a second, well within 30 seconds.
        AudioCacheRelay relay(AudioCacheRelay::Options { .stallLimit = c.stallAt ? 500ms : 30s });
        const QUrl served = relay.serve(source);

        // Uses `received` because the stalled answer ends early, and `get` would then lose its
        // status and bytes.
        const Answer answer = received(served, c.range);

        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.header("Content-Range"), "");
        // The stalled download may still be open, so it is cancelled before its files are removed.
        // The rows share one cache path and should not find each other's files.
        source.cancel();
        CachingAudioSource::discardFiles(cacheFile());
    }
}

// Both sources are complete, so a 404 cannot come from audio that is not there yet; the path or
// the method alone decides.
TEST_F(AudioCacheRelayTest, answers_404_to_every_other_path_and_method)
{
    CachingAudioSource source(link(), cacheFile());
    CachingAudioSource other(link(), folder.filePath(QStringLiteral("t2.m4a")));
    source.start();
    other.start();
    ASSERT_TRUE(completionOf(source));
    ASSERT_TRUE(completionOf(other));
    AudioCacheRelay relay;
    const QUrl served = relay.serve(source);
    const QUrl withdrawn = relay.serve(other);
    relay.withdraw(withdrawn);
    const std::string path = served.path().toStdString();
    std::string changed = path;
    // Changes just the last character, so the path keeps its length and form but names nothing
    // that was served.
    changed.back() = changed.back() == '0' ? '1' : '0';

    const std::pair<std::string, std::string> requests[] = {
        { "GET", "/" },
        { "GET", withdrawn.path().toStdString() },
        { "GET", changed },
        { "GET", QString::fromStdString(path).toUpper().toStdString() },
        { "GET", path + "/" },
        { "GET", path + "/../" + withdrawn.path().mid(1).toStdString() },
        { "GET", path + "/../t1.m4a" },
        { "GET", "/../t1.m4a" },
        { "GET", cacheFile().toStdString() },
        { "POST", path },
        { "PUT", path },
        { "DELETE", path },
        { "OPTIONS", path },
        { "PATCH", path },
    };
    for (const auto &[method, target] : requests) {
        SCOPED_TRACE(method + " " + target);
        EXPECT_EQ(ask(served, method, target).status, 404);
    }
    // The served address still works after the refused requests, which also shows that the 404s
    // did not come from a relay that had stopped.
    EXPECT_EQ(get(served).status, 200);
}

// Looks at both kinds of request to the link: the download's own and the fetch made for a player's
// range.
TEST_F(AudioCacheRelayTest, no_request_to_the_signed_link_carries_the_session_or_app_headers)
{
    throttle(4 * 1024);
    CachingAudioSource source(link(), cacheFile());
    source.start();
    // With no waiting ahead, the last 100 bytes, from 307100 on, are fetched from the link while
    // the slow download is still near the start.
    AudioCacheRelay relay(AudioCacheRelay::Options { .waitAheadBytes = 0 });
    const QUrl served = relay.serve(source);

    ASSERT_EQ(get(served, "bytes=-100").status, 206);
    source.cancel();

    // Guards the loop below, which would pass without checking a range fetch if none had been
    // made.
    ASSERT_TRUE(anyRangeReachedTheLink());
    EXPECT_FALSE(files.sawAuthorization());
    for (const fakebackend::RecordedRequest &request : linkRequests()) {
        for (const auto &[header, value] : request.headers) {
            EXPECT_NE(QString::fromStdString(header).toLower(), "authorization");
            EXPECT_FALSE(QString::fromStdString(header).startsWith("X-App-", Qt::CaseInsensitive)) << header;
        }
    }
}

// At one byte a second the download cannot finish during the test, so the client's answer can end
// early only because the relay was stopped.
TEST_F(AudioCacheRelayTest, stopping_ends_answers_waiting_for_a_stalled_download)
{
    throttle(1);
    CachingAudioSource source(link(), cacheFile());
    source.start();
    AudioCacheRelay relay;
    const QUrl served = relay.serve(source);
    // The client is started by hand because `get` would not return before the answer ended,
    // leaving no moment in which to call `stop`.
    auto answered = std::async(std::launch::async, [port = served.port(), path = served.path().toStdString()] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        const httplib::Result result = client.Get(path.c_str());
        return result ? result->body.size() : std::size_t(0);
    });
    ASSERT_TRUE(spinUntil([&] { return source.progress() > 0 || QFileInfo(partFile()).size() > 0; }));

    relay.stop();

    // This blocks the test thread without running its event loop, so `stop` must already have
    // released the waiting answer.
    EXPECT_LT(answered.get(), std::size_t(bytes.size()));
    EXPECT_EQ(relay.port(), 0);
    // `served` still holds the port from before the stop, and with nobody listening there the
    // client reports no answer at all.
    EXPECT_EQ(get(served).status, 0);
}

} // namespace
} // namespace tavoni::test
