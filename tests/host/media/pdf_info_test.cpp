// The page-count service over the messenger, on PDFs written at test time.

#include "host/media/pdf_info.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_channel.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {
namespace {

namespace fs = std::filesystem;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodReply;

// The writer begins with one page already open, so a new page is asked for only between pages: 12
// pages take 11 calls. The painter is destroyed before the writer, which completes the file before
// the function returns.
void writePdf(const fs::path &path, int pages)
{
    QPdfWriter writer(QString::fromStdString(path.string()));
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("%1").arg(page));
    }
}

// Builds the argument map the service expects, with the path as its only entry.
EncodableValue pathArgument(const QString &path)
{
    EncodableMap arguments;
    arguments[EncodableValue("path")] = EncodableValue(path);
    return arguments;
}

/// Counts that finish only when the test lets them, and report how many ran at once.
struct HeldCounter
{
    // Shared with the counter handed to the service: a worker may still be counting after the test is over, since
    // workers outlive the service on purpose.
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        // Maps a path to the page count its counter may return. An entry is never removed, so a
        // path once released no longer holds anyone.
        std::map<QString, int> released;
        int running = 0;
        int mostAtOnce = 0;
        int calls = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    PdfInfo::PageCounter counter()
    {
        // The lambda copies the shared pointer, not the HeldCounter, so the state stays alive for
        // as long as any worker can still reach it.
        return [state = state](const QString &path) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            // The rise and the comparison happen under one lock, so the peak can't miss a moment
            // when several counts overlap. The wait below gives the lock up, which is what lets
            // other counts in.
            state->mostAtOnce = std::max(state->mostAtOnce, ++state->running);
            state->wake.wait(lock, [&] { return state->released.contains(path); });
            --state->running;
            return state->released[path];
        };
    }
    // May be called before the count starts: the wait looks at the map before it sleeps, so an
    // early release is not lost.
    void release(const QString &path, int pages)
    {
        {
            std::lock_guard lock(state->mutex);
            state->released[path] = pages;
        }
        state->wake.notify_all();
    }
    int runningNow() const
    {
        std::lock_guard lock(state->mutex);
        return state->running;
    }
    int mostAtOnce() const
    {
        std::lock_guard lock(state->mutex);
        return state->mostAtOnce;
    }
    int calls() const
    {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
};

class PdfInfoTest : public ::testing::Test
{
protected:
    void TearDown() override { service.reset(); }

    void makeService(PdfInfo::Seams seams = {})
    {
        service = std::make_unique<PdfInfo>(m_pair.host(), std::move(seams));
    }
    // Hands back the open call without waiting, so a test can have several under way. count is the
    // short form for one call at a time.
    QCoro::Task<MethodReply> ask(const EncodableValue &arguments)
    {
        return m_app.invoke(QStringLiteral("pageCount"), arguments);
    }
    MethodReply count(const EncodableValue &arguments) { return test::await(ask(arguments)); }
    QString inFolder(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    channels::MessengerPair m_pair;
    channels::MethodChannel m_app { m_pair.app(), QString::fromLatin1(kPdfInfoChannel) };
    std::unique_ptr<PdfInfo> service;
};

TEST_F(PdfInfoTest, CountsThePagesOfReadableDocumentsAndAnswersNullForTheRest)
{
    const fs::path folder(m_dir.path().toStdString());
    writePdf(folder / "one.pdf", 1);
    writePdf(folder / "twelve.pdf", 12);
    // A user password is set, so the document can't be opened without it. Its page count must come
    // back as null even though the file itself is intact.
    testing::runTool(QStringLiteral("qpdf"),
        { "--encrypt", "user", "owner", "256", "--", inFolder("twelve.pdf"), inFolder("locked.pdf") });
    // A PDF keeps its cross-reference table and trailer at the end, so the first half lacks both.
    const QByteArray whole = testing::readBytes(folder / "twelve.pdf");
    testing::writeBytes(folder / "truncated.pdf", whole.left(whole.size() / 2));
    testing::writeBytes(folder / "text.pdf", "not a document\n");
    // A well-formed document with no pages. The answer is null and not 0, so a caller never gets a
    // count below one from these files.
    testing::writeBytes(folder / "empty.pdf",
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    ASSERT_EQ(::mkfifo((folder / "pipe.pdf").c_str(), 0600), 0);
    // The working folder is changed so that the relative name really leads to a good file. Without
    // this the row would pass just because the file is missing. The setting belongs to the whole
    // process, so it is put back at the end.
    const fs::path before = fs::current_path();
    fs::current_path(folder);

    makeService();
    const struct
    {
        QString path;
        EncodableValue pages;
    } cases[] = {
        { inFolder("one.pdf"), EncodableValue(1) },
        { inFolder("twelve.pdf"), EncodableValue(12) },
        { inFolder("empty.pdf"), EncodableValue() },
        { inFolder("locked.pdf"), EncodableValue() },
        { inFolder("truncated.pdf"), EncodableValue() },
        { inFolder("text.pdf"), EncodableValue() },
        { inFolder("missing.pdf"), EncodableValue() },
        { QStringLiteral("twelve.pdf"), EncodableValue() }, // relative, though it names a good file here
        { inFolder("pipe.pdf"), EncodableValue() },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        const MethodReply reply = count(pathArgument(row.path));
        // A document that can't be counted is no error to the caller: the call succeeds and
        // carries null.
        ASSERT_TRUE(reply.isSuccess());
        EXPECT_EQ(reply.value(), row.pages);
    }
    fs::current_path(before);
}

TEST_F(PdfInfoTest, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const std::string fifo = inFolder("pipe.pdf").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Runs on a thread of its own, so a count that blocks on the FIFO can't block the test with
    // it.
    auto counted = std::async(std::launch::async, [&] { return readPdfPageCount(inFolder("pipe.pdf")); });
    if (counted.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Opening the writing end frees a reader stuck in open, and closing it again ends its
        // input. Without this, getting the result below would wait for good.
        ADD_FAILURE() << "the count waits on the FIFO";
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // lets it go
    }
    EXPECT_EQ(counted.get(), 0);
}

TEST_F(PdfInfoTest, CallsWithoutAPathAreAnsweredAtOnceWithoutAWorker)
{
    HeldCounter held;
    makeService({ .count = held.counter() });
    EncodableMap numberPath;
    numberPath[EncodableValue("path")] = EncodableValue(3);
    // In order: no arguments, a bare string where a map is expected, an empty path, and a number
    // as the path.
    for (const EncodableValue &arguments : { EncodableValue(), EncodableValue(QStringLiteral("/a.pdf")),
             pathArgument(QString()), EncodableValue(numberPath) }) {
        const MethodReply reply = count(arguments);
        ASSERT_TRUE(reply.isSuccess());
        EXPECT_TRUE(reply.value().isNull());
    }
    // The held counter would never return for these paths, so a call that did reach a worker would
    // also have stalled the loop above.
    EXPECT_EQ(held.calls(), 0);
    EXPECT_TRUE(test::await(m_app.invoke(QStringLiteral("pages"), pathArgument("/a.pdf"))).isNotImplemented());
}

TEST_F(PdfInfoTest, AnswersBelongToTheirOwnCallsWhenCountsFinishOutOfOrder)
{
    HeldCounter held;
    makeService({ .count = held.counter() });
    QCoro::Task<MethodReply> large = ask(pathArgument("/large.pdf"));
    QCoro::Task<MethodReply> small = ask(pathArgument("/small.pdf"));
    // Both counts must be running before one is released, or they might simply run one after the
    // other and prove nothing about order.
    ASSERT_TRUE(test::spinUntil([&] { return held.runningNow() == 2; }));
    held.release("/small.pdf", 3);
    const MethodReply smallReply = test::await(std::move(small));
    EXPECT_EQ(smallReply.value(), EncodableValue(3));
    held.release("/large.pdf", 900);
    EXPECT_EQ(test::await(std::move(large)).value(), EncodableValue(900));
}

TEST_F(PdfInfoTest, CountsRunOnAFewWorkersAndTheRestWaitTheirTurn)
{
    HeldCounter held;
    makeService({ .count = held.counter() });
    std::vector<QCoro::Task<MethodReply>> calls;
    // Seven calls have to be more than kWorkers, or there would be none left to wait.
    for (int i = 0; i < 7; ++i)
        calls.push_back(ask(pathArgument(QStringLiteral("/d%1.pdf").arg(i))));
    ASSERT_TRUE(test::spinUntil([&] { return held.runningNow() == PdfInfo::kWorkers; }));
    // Gives a count beyond the limit the chance to start while all workers are still held. The
    // peak checked at the end would then show it.
    test::drainEvents();
    // Every path gets its own number, from 1 for d0 to 7 for d6, so an answer given to the wrong
    // call can't go unnoticed.
    for (int i = 0; i < 7; ++i)
        held.release(QStringLiteral("/d%1.pdf").arg(i), i + 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(test::await(std::move(calls[std::size_t(i)])).value(), EncodableValue(i + 1));
    EXPECT_EQ(held.mostAtOnce(), PdfInfo::kWorkers);
}

TEST_F(PdfInfoTest, ACountThatHangsIsAnsweredWithNullAndItsLateResultDropped)
{
    HeldCounter held;
    // The path is not released until the answer is in, so only the limit of 250 ms can end this
    // call.
    makeService({ .count = held.counter(), .limit = std::chrono::milliseconds(250) });
    const MethodReply reply = count(pathArgument("/hangs.pdf"));
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_TRUE(reply.value().isNull());
    // Lets the stuck count finish with 5 after its call was answered. The next call must get its
    // own 2, not that late result.
    held.release("/hangs.pdf", 5);
    test::drainEvents();
    held.release("/next.pdf", 2);
    EXPECT_EQ(count(pathArgument("/next.pdf")).value(), EncodableValue(2));
}

TEST_F(PdfInfoTest, ACallThatGetsNoWorkerIsAnsweredWithNull)
{
    HeldCounter held;
    // Released ahead of time, so the second call returns at once. The one thing that can go wrong
    // here is the thread.
    held.release("/a.pdf", 4);
    int attempts = 0;
    makeService({ .count = held.counter(), .startThread = [&](std::function<void()> body) -> std::thread {
                     if (++attempts == 1)
                         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                     return std::thread(std::move(body));
                 } });
    // The failed start costs only this call. The same path asked for again gets a thread and its 4
    // pages.
    const MethodReply refused = count(pathArgument("/a.pdf"));
    ASSERT_TRUE(refused.isSuccess());
    EXPECT_TRUE(refused.value().isNull());
    EXPECT_EQ(count(pathArgument("/a.pdf")).value(), EncodableValue(4));
}

TEST_F(PdfInfoTest, EndingTheServiceWhileACountRunsDropsItsResultSafely)
{
    HeldCounter held;
    makeService({ .count = held.counter() });
    QCoro::Task<MethodReply> unanswered = ask(pathArgument("/slow.pdf"));
    ASSERT_TRUE(test::spinUntil([&] { return held.runningNow() == 1; }));
    // The count is still held while the service ends. If the destructor waited for its worker, the
    // release on the next line would never be reached.
    service.reset();
    held.release("/slow.pdf", 8);
    // The shared state outlives the service, so the test can still see the worker finish and then
    // run whatever it may have posted.
    ASSERT_TRUE(test::spinUntil([&] { return held.runningNow() == 0; }));
    test::drainEvents();
    // The call was left without an answer on purpose: the messenger tells the caller so.
    EXPECT_TRUE(test::await(std::move(unanswered)).isError());
}

} // namespace
} // namespace tavoni
