// The source pages of a 2,000-page book: the whole page geometry laid out again after one tile reported its aspect,
// with the offset that keeps the top page in place, and one search for the most visible page. Both run on the UI
// thread inside a frame, so a small fraction of 16 ms is the aim.

#include "app/views/books/images/aspect_store.h"
#include "app/views/books/source/source_geometry.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace tavoni;

namespace {

constexpr int kPages = 2000;
const QSizeF kView(1000, 700);

/// Aspects as a reader half-way through the book leaves them: the pages seen so far reported, the rest unknown.
QHash<int, double> reportedAspects()
{
    QHash<int, double> aspects;
    for (int page = 1; page <= kPages / 2; ++page)
        aspects.insert(page, page % 7 == 0 ? 1.414 : 0.705);
    return aspects;
}

SourceGeometry layOut(const QHash<int, double> &aspects)
{
    const double width = sourceBaseWidth(kView, true, 0.705) * 2.5;
    return SourceGeometry(
        kView, width, kPages, [&](int page) { return aspects.value(page, AspectStore::defaultAspect); });
}

void rebuildAfterAspectReport(benchmark::State &state)
{
    QHash<int, double> aspects = reportedAspects();
    SourceGeometry last = layOut(aspects);
    const double y = last.tops()[kPages / 2] + 120;
    int page = kPages / 2 + 1;
    for (auto _ : state) {
        // One page nearer the end reports an aspect a little off the one kept, as a decoded tile does.
        aspects.insert(page, aspects.value(page, AspectStore::defaultAspect) + 0.002);
        const SourceGeometry next = layOut(aspects);
        benchmark::DoNotOptimize(anchoredOffsetY(last, next, y, 0));
        last = next;
        page = page % kPages + 1;
    }
}

void mostVisibleSearch(benchmark::State &state)
{
    const SourceGeometry geometry = layOut(reportedAspects());
    const double y = geometry.tops()[1499] + 300;
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry.mostVisible(1500, y));
}

} // namespace

BENCHMARK(rebuildAfterAspectReport)->Unit(benchmark::kMicrosecond);
BENCHMARK(mostVisibleSearch)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
