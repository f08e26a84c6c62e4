#include "app/services/export/pdf/pdf_build.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

using tavoni::pdf::PdfElement;
using tavoni::pdf::PdfExportError;
using tavoni::pdf::PdfFonts;
using tavoni::pdf::PdfMeasurer;

const PdfFonts kFonts { QStringLiteral("Material Icons"), 0xE0F0 };

/// Set when a thread that measured has ended.
std::atomic<int> measuringThreadsEnded { 0 };

struct EndOfThread
{
    ~EndOfThread()
    {
        // A thread left to end by itself would still be here when the task hands over its bytes; the pause makes
        // that certain instead of likely. A task that waits for its thread only waits longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++measuringThreadsEnded;
    }
};

/// Passes every question on and notes the thread that asked it; `scale` makes everything taller.
class RecordingMeasurer final : public PdfMeasurer
{
public:
    RecordingMeasurer(PdfMeasurer &real, std::set<std::thread::id> &threads, std::mutex &mutex, double scale)
        : m_real(real)
        , m_threads(threads)
        , m_mutex(mutex)
        , m_scale(scale)
    {
    }
    double height(const PdfElement &element) override
    {
        thread_local EndOfThread mark;
        (void)mark;
        {
            std::lock_guard lock(m_mutex);
            m_threads.insert(std::this_thread::get_id());
        }
        return m_real.height(element) * m_scale;
    }

private:
    PdfMeasurer &m_real;
    std::set<std::thread::id> &m_threads;
    std::mutex &m_mutex;
    double m_scale;
};

struct Watched
{
    std::set<std::thread::id> threads;
    std::mutex mutex;

    tavoni::pdf::PdfBuildSeams seams(double scale = 1)
    {
        tavoni::pdf::PdfBuildSeams seams;
        seams.wrapMeasurer = [this, scale](PdfMeasurer &real) -> std::unique_ptr<PdfMeasurer> {
            return std::make_unique<RecordingMeasurer>(real, threads, mutex, scale);
        };
        return seams;
    }
};

TEST(PdfBuild, MeasuresOffTheUiThreadAndEndsItsThreadWithTheTask)
{
    Watched watched;
    const int endedBefore = measuringThreadsEnded.load();
    const QByteArray bytes
        = tavoni::test::await(tavoni::pdf::buildPdf(QStringLiteral("# 제목\n\n## 1. 가\n\n본문\n\n## 2. 나\n\n본문\n"),
            QStringLiteral("제목"), true, kFonts, watched.seams()));
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    ASSERT_EQ(watched.threads.size(), 1u);
    EXPECT_NE(*watched.threads.begin(), std::this_thread::get_id());
    // The worker had ended, not merely answered, when the task handed over the bytes.
    EXPECT_EQ(measuringThreadsEnded.load(), endedBefore + 1);
}

TEST(PdfBuild, AFailureArrivesAsTheTasksException)
{
    const struct
    {
        const char *name;
        PdfFonts fonts;
        double scale;
        const char *message;
    } cases[] = {
        { "a character that fits nowhere", kFonts, 1e6, "PDF 한 글자도 빈 칸에 들어가지 않습니다" },
        // Its substitute holds the glyph: only the family tells them apart.
        { "a font that is not installed", { QStringLiteral("없는 글꼴 가족"), u'A' }, 1,
            "PDF 글꼴을 불러오지 못했습니다: 없는 글꼴 가족" },
        { "the icon font without the label's glyph", { QStringLiteral("Material Icons"), 0xAC00 }, 1,
            "PDF 글꼴을 불러오지 못했습니다: Material Icons" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Watched watched;
        try {
            tavoni::test::await(tavoni::pdf::buildPdf(
                QStringLiteral("가나다"), QStringLiteral("제목"), false, c.fonts, watched.seams(c.scale)));
            ADD_FAILURE() << "the build succeeded";
        } catch (const PdfExportError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
