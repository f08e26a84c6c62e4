// A large book's contents as the app handles them: the chapter list answer of a 2,000-page PDF with a printed label
// per page and 300 chapters of three sections each, read from its JSON text into the manifest, written to the stored
// form and decoded back, as the cache does on every load of a book.

#include "app/models/book/book_manifest.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tavoni;

namespace {

constexpr int kPages = 2000;
constexpr int kChapters = 300;

QByteArray chapterListAnswer()
{
    QJsonArray labels;
    for (int page = 1; page <= kPages; ++page)
        labels.append(page <= 20 ? QStringLiteral("x%1").arg(page) : QString::number(page - 20));
    QJsonArray chapters;
    for (int n = 1; n <= kChapters; ++n) {
        const int first = 20 + (n - 1) * 6 + 1;
        QJsonArray sections;
        for (int s = 0; s < 3; ++s) {
            sections.append(QJsonObject { { "title", QStringLiteral("%1.%2 세포의 구조와 기능").arg(n).arg(s + 1) },
                { "first_page", first + s * 2 }, { "last_page", first + s * 2 + 1 } });
        }
        chapters.append(
            QJsonObject { { "chapter_no", n }, { "title", QStringLiteral("제%1장 생명 현상의 특성").arg(n) },
                { "first_page", first }, { "last_page", first + 5 }, { "status", n % 17 == 0 ? "failed" : "done" },
                { "can_retry", n % 17 == 0 }, { "updated_at", "2026-03-01T09:00:00.123456Z" },
                { "gist", "세포막·핵·소기관의 구조와 물질 수송" }, { "sections", sections } });
    }
    const QJsonObject pages { { "page_count", kPages }, { "label_source", "pdf" }, { "labels", labels },
        { "unreadable", QJsonArray { 7, 300, 1999 } } };
    return QJsonDocument(QJsonObject { { "version", "v3" }, { "pages", pages }, { "chapters", chapters } })
        .toJson(QJsonDocument::Compact);
}

void readAnswer(benchmark::State &state)
{
    const QByteArray answer = chapterListAnswer();
    for (auto _ : state) {
        const BookManifest manifest = BookManifest::fromJson(QJsonDocument::fromJson(answer).object(), std::nullopt);
        benchmark::DoNotOptimize(manifest.chapters.size());
    }
    state.counters["bytes"] = double(answer.size());
}

void encodeStored(benchmark::State &state)
{
    const BookManifest manifest = BookManifest::fromJson(QJsonDocument::fromJson(chapterListAnswer()).object(), {});
    for (auto _ : state) {
        const QString stored = manifest.encode();
        benchmark::DoNotOptimize(stored.size());
    }
}

void decodeStored(benchmark::State &state)
{
    const QString stored
        = BookManifest::fromJson(QJsonDocument::fromJson(chapterListAnswer()).object(), std::nullopt).encode();
    for (auto _ : state) {
        const std::optional<BookManifest> manifest = BookManifest::decode(stored, std::nullopt);
        benchmark::DoNotOptimize(manifest->chapters.size());
    }
    state.counters["bytes"] = double(stored.toUtf8().size());
}

BENCHMARK(readAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeStored)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeStored)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
