/*
 * Runs the PDF pick from the file dialog to the page count and checks what it accepts, refuses
 * with a message, drops silently or throws. The fixture scripts the dialog, answers the page count
 * from its flags and collects the messages, while hand-moved timers stand in for the count's time
 * limit. A file must be queued in the picker before the flow runs; an empty queue acts as a
 * cancelled dialog.
 */
#include "app/services/upload/pdf_info_service.h"
#include "app/views/books/intake/pdf_pick_flow.h"
#include "platform/async/future.h"
#include "platform/async/timers.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_file_picker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The cast comes first because the product, 2147483648, is one more than a 32-bit int can hold.
constexpr std::int64_t twoGiB = std::int64_t(2) * 1024 * 1024 * 1024;

using Outcome = std::optional<std::optional<PickedPdf>>;

// Takes the flow by value, so that a temporary one lives on in the coroutine's frame while it
// waits. The outcome is a reference and must outlive the task; it stays empty until the flow has
// ended.
QCoro::Task<void> runInto(PdfPickFlow flow, Outcome &outcome)
{
    outcome = co_await flow.run();
}

// A PDF pick over a scripted dialog and a page counter that answers what the test says.
class PdfPickFlowTest : public ::testing::Test
{
protected:
    void SetUp() override { async::setTimers(&timers); }
    // The timers are installed globally, so they are taken out before the fixture that owns them
    // is destroyed.
    void TearDown() override { async::setTimers(nullptr); }

    /// A file of `size` bytes (sparse, so 2 GiB costs nothing) named `name`.
    QString givenFile(const QString &name, std::int64_t size)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            throw std::runtime_error("cannot make the fixture file");
        return path;
    }

    PdfPickFlow flow()
    {
        return PdfPickFlow({ .screen = screen.get(),
            .picker = picker,
            .countPages = [this](QString path) -> QCoro::Task<std::optional<std::int64_t>> {
                // Noted before any failure or wait, so the list tells whether the flow got as far
                // as counting.
                counted.append(path);
                if (counterMissing)
                    throw PdfInfoUnsupportedException();
                if (counterFails)
                    throw std::runtime_error("channel broke");
                if (countHangs) {
                    async::Promise<void> never;
                    // Keeps the promise so that a test can finish the hanging count later.
                    held.push_back(never);
                    async::Future<void> waiting = never.future();
                    co_await waiting;
                }
                co_return pages;
            },
            .show = [this](const QString &message) { shown.append(message); } });
    }

    std::optional<PickedPdf> pick(const QString &name, std::int64_t size)
    {
        picker.pickNext(PickedFile { name, givenFile(name, size) });
        return test::await(flow().run());
    }

    QTemporaryDir dir;
    std::unique_ptr<QQuickItem> screen = std::make_unique<QQuickItem>();
    test::ScriptedFilePicker picker;
    time::ManualClock clock;
    // Built on the clock, which must therefore be declared before it.
    async::ManualTimers timers { clock };
    // Empty stands for a document whose pages could not be read.
    std::optional<std::int64_t> pages = 12;
    bool counterMissing = false;
    bool counterFails = false;
    bool countHangs = false;
    QStringList counted;
    QStringList shown;
    std::vector<async::Promise<void>> held;
};

TEST_F(PdfPickFlowTest, AsksForOnePdfAndAnswersItsSizeAndPages)
{
    const std::optional<PickedPdf> picked = pick(QStringLiteral("강의.PDF"), 1234);
    ASSERT_TRUE(picked) << "an upper-case extension is a PDF too";
    EXPECT_EQ(picked->name, QStringLiteral("강의.PDF"));
    EXPECT_EQ(picked->sizeBytes, 1234);
    EXPECT_EQ(picked->pageCount, 12);
    ASSERT_EQ(picker.requests().size(), 1);
    EXPECT_EQ(picker.requests()[0].extensions, QStringList { QStringLiteral("pdf") });
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PdfPickFlowTest, RefusesByNameSizeAndPageCountWithItsMessage)
{
    struct Case
    {
        const char *name;
        const char *file;
        std::int64_t size;
        std::optional<std::int64_t> pages;
        bool taken;
        const char *message;
    };
    // Both limits are inclusive: 2 GiB and 2,000 pages pass, one byte or one page more is refused.
    // A missing count and a count of 0 get the same message.
    const Case cases[] = {
        { "not a PDF", "notes.txt", 10, 12, false, "PDF 파일만 올릴 수 있어요." },
        { "exactly 2 GiB", "big.pdf", twoGiB, 12, true, nullptr },
        { "a byte more", "big.pdf", twoGiB + 1, 12, false, "파일이 너무 커요. 2GB까지 올릴 수 있어요." },
        { "2,000 pages", "long.pdf", 10, 2000, true, nullptr },
        { "2,001 pages", "long.pdf", 10, 2001, false,
            "2,001쪽 PDF예요. 한 번에 2,000쪽까지 올릴 수 있어요. 나눠서 올려주세요." },
        { "count absent", "locked.pdf", 10, std::nullopt, false,
            "쪽 수를 읽지 못했어요. 암호가 걸렸거나 손상된 PDF는 올릴 수 없어요." },
        { "no page", "empty.pdf", 10, 0, false, "쪽 수를 읽지 못했어요. 암호가 걸렸거나 손상된 PDF는 올릴 수 없어요." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The messages pile up across cases, so they are cleared to compare only this one's.
        shown.clear();
        pages = c.pages;
        EXPECT_EQ(pick(QString::fromUtf8(c.file), c.size).has_value(), c.taken);
        EXPECT_EQ(shown, c.message ? QStringList { QString::fromUtf8(c.message) } : QStringList());
    }
    // The name is refused before the count, so the counter was not asked about the text file.
    EXPECT_FALSE(counted.contains(dir.filePath(QStringLiteral("notes.txt"))));
}

TEST_F(PdfPickFlowTest, CountPastThirtySecondsIsGivenUp)
{
    countHangs = true;
    picker.pickNext(PickedFile { QStringLiteral("slow.pdf"), givenFile(QStringLiteral("slow.pdf"), 10) });
    Outcome result;
    QCoro::Task<void> running = runInto(flow(), result);
    // Lets the flow pass the dialog and reach the count, so that its time limit is running before
    // the clock is moved.
    test::drainEvents();
    timers.advance(29s);
    test::drainEvents();
    EXPECT_FALSE(result) << "still counting";
    // Makes 31 seconds in all, past the limit of thirty.
    timers.advance(2s);
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    // The flow has ended, but without a PDF.
    EXPECT_FALSE(*result);
    EXPECT_EQ(shown, QStringList { QStringLiteral("쪽 수를 세는 데 너무 오래 걸렸어요. 다시 시도해주세요.") });
}

TEST_F(PdfPickFlowTest, MissingCounterIsToldAndOtherCountFailuresReachTheCaller)
{
    counterMissing = true;
    EXPECT_FALSE(pick(QStringLiteral("a.pdf"), 10));
    EXPECT_EQ(shown, QStringList { QStringLiteral("PDF는 휴대폰 앱에서 다시 올릴 수 있어요.") });

    // The counter checks this flag first, so it must be cleared for the other failure to be
    // reached.
    counterMissing = false;
    counterFails = true;
    picker.pickNext(PickedFile { QStringLiteral("b.pdf"), givenFile(QStringLiteral("b.pdf"), 10) });
    // Unlike the missing counter, this failure is neither turned into a message nor swallowed;
    // awaiting the flow rethrows it.
    EXPECT_THROW(test::await(flow().run()), std::runtime_error);
}

TEST_F(PdfPickFlowTest, StopsSilentlyWhenCancelledPathlessOrTheScreenWent)
{
    // Nothing has been queued in the picker, which is how a cancelled dialog is played.
    EXPECT_FALSE(test::await(flow().run())) << "cancelled";
    picker.pickNext(PickedFile { QStringLiteral("remote.pdf"), QString() });
    EXPECT_FALSE(test::await(flow().run())) << "no local path";

    countHangs = true;
    picker.pickNext(PickedFile { QStringLiteral("a.pdf"), givenFile(QStringLiteral("a.pdf"), 10) });
    Outcome result;
    QCoro::Task<void> running = runInto(flow(), result);
    test::drainEvents();
    // The screen goes while the count hangs. The count then finishes with 12 pages, which would be
    // accepted were the screen still there, and the timers are not moved, so only the missing
    // screen can be what stops the flow.
    screen.reset();
    held.front().setValue();
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    // Covers all three ways of stopping, as the list is not cleared between them.
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
} // namespace tavoni
