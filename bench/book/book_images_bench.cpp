// A book page as the image caches and decoding handle it: a 2,480×3,508 page (A4 at 300 dpi) decoded at each width
// bucket, with the time and the peak memory of one decode, and a lookup among the 400 files of a full small-page
// cache.

#include "app/services/book/book_disk_cache.h"
#include "app/services/book/book_image_loading.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

using namespace tavoni;

namespace {

constexpr std::array<int, 8> kBuckets { 160, 240, 360, 540, 810, 1215, 1820, 2730 };

/// A page of printed-looking lines on a faintly speckled ground, as a scan or a renderer's antialiasing leaves it,
/// stored as PNG.
const QByteArray &pagePng()
{
    static const QByteArray bytes = [] {
        QImage page(2480, 3508, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        QRandomGenerator random(7);
        for (int line = 0; line < 90; ++line) {
            const int y = 200 + line * 34;
            for (int x = 200; x < 2280;) {
                const int word = 30 + int(random.bounded(140));
                painter.fillRect(x, y, word, 18, QColor(30, 30, 30));
                x += word + 22;
            }
        }
        painter.end();
        for (int y = 0; y < page.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(page.scanLine(y));
            for (int x = 0; x < page.width(); x += 1 + int(random.bounded(6))) {
                const int grey = 200 + int(random.bounded(56));
                row[x] = qRgb(grey, grey, grey);
            }
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

void decodeAtBucket(benchmark::State &state)
{
    const int bucket = int(state.range(0));
    for (auto _ : state) {
        const QImage image = decodeBookImage(pagePng(), bucket);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["decoded_MB"] = double(decodeBookImage(pagePng(), bucket).sizeInBytes()) / (1024 * 1024);
}

void lookupAmong400(benchmark::State &state)
{
    QTemporaryDir root;
    BookDiskCache cache(root.path(), { QStringLiteral("bookPageImagesSmall"), 400 });
    // About the size of a small page image.
    const QByteArray small(24 * 1024, 'x');
    for (int page = 1; page <= 400; ++page)
        cache.put(QStringLiteral("book-1/%1/s").arg(page), small);
    int page = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> found = cache.read(QStringLiteral("book-1/%1/s").arg(page++ % 400 + 1));
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(decodeAtBucket)->ArgsProduct({ { kBuckets.begin(), kBuckets.end() } })->Unit(benchmark::kMillisecond);
BENCHMARK(lookupAmong400)->Unit(benchmark::kMicrosecond);

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// The peak resident memory one decode adds, measured in a child process of its own per bucket.
void printPeakMemory()
{
    std::printf("peak memory of one decode of a 2480x3508 page (PNG %.1f MB):\n", double(pagePng().size()) / 1048576.0);
    for (const int bucket : kBuckets) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        const pid_t child = fork();
        if (child == 0) {
            const long before = peakKb();
            const QImage image = decodeBookImage(pagePng(), bucket);
            const long added = peakKb() - before;
            const long width = image.width();
            (void)!write(pipeEnds[1], &added, sizeof added);
            (void)!write(pipeEnds[1], &width, sizeof width);
            _exit(0);
        }
        long added = 0;
        long width = 0;
        (void)!read(pipeEnds[0], &added, sizeof added);
        (void)!read(pipeEnds[0], &width, sizeof width);
        waitpid(child, nullptr, 0);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::printf("  bucket %4d: decoded %4ld px wide, peak +%.1f MB\n", bucket, width, added / 1024.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pagePng();
    // Before the timed runs, so each child starts from a small process.
    printPeakMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
