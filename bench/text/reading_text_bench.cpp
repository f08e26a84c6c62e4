// What showing a long lecture note costs before anything is drawn: joining its Korean words (plain and as Markdown)
// and turning it into the blocks the view draws. Each is timed cold (a text never seen, so every memo misses) and
// again for a text the memos hold, as when a note section is shown a second time. Medians of many runs.

#include "app/core/text/keep_all.h"
#include "app/widgets/markdown/markdown_block_model.h"
#include "bench/median_ms.h"

#include <QGuiApplication>

#include <cstdio>

using namespace tavoni;

namespace {

constexpr int kRuns = 41;
constexpr qsizetype kNoteSize = 30000;

/// A note of about 30,000 characters in the shape the server writes: numbered majors, subheadings, paragraphs,
/// nested bullets, a table and a code block per section.
QString note()
{
    QString text;
    for (int section = 1; text.size() < kNoteSize; ++section) {
        text += QStringLiteral("## %1. 세포 호흡과 에너지 대사 🌱\n\n").arg(section);
        text += QStringLiteral("세포 호흡은 포도당을 분해해 **ATP**를 만드는 과정이에요. 미토콘드리아에서 일어나는 "
                               "시트르산 회로와 전자 전달계가 핵심이에요. 자세한 내용은 [교과서](https://example.org) "
                               "3장을 보세요. 식 \\(C_6H_{12}O_6\\) 는 전체 반응이에요.\n\n");
        text += QStringLiteral("### 해당 과정\n\n- 세포질에서 일어나요\n  - 포도당 한 분자가 피루브산 두 분자로 "
                               "나뉘어요\n- 산소가 필요하지 않아요\n\n");
        text += QStringLiteral("| 단계 | 장소 | 생성 |\n|---|---|---|\n| 해당 과정 | 세포질 | 2 ATP |\n"
                               "| 시트르산 회로 | 미토콘드리아 기질 | 2 ATP |\n\n");
        text += QStringLiteral("```\nATP = ADP + Pi\n```\n\n");
    }
    return text;
}

double coldMs(const QString &text, const std::function<std::size_t(const QString &)> &work)
{
    int run = 0;
    QString fresh;
    return bench::medianMs(
        kRuns, [&] { fresh = text + QString::number(++run); }, [&] { return work(fresh); });
}

double warmMs(const QString &text, const std::function<std::size_t(const QString &)> &work)
{
    work(text);
    return bench::medianMs(
        kRuns, [] {}, [&] { return work(text); });
}

} // namespace

int main(int argc, char **argv)
{
    // The block model measures table cells with the application's fonts.
    QGuiApplication app(argc, argv);
    const QString text = note();
    std::printf("note of %lld characters; median of %d runs\n", static_cast<long long>(text.size()), kRuns);

    const auto plain = [](const QString &source) { return std::size_t(keepAll(source).size()); };
    const auto markdown = [](const QString &source) { return std::size_t(keepAllMarkdown(source).size()); };
    MarkdownBlockModel model;
    model.setKindName(QStringLiteral("note"));
    model.setStripHeadingEmoji(true);
    const auto blocks = [&model](const QString &source) {
        model.setText(source);
        return std::size_t(model.rowCount());
    };

    std::printf("keepAll: cold %.2f ms, from the memo %.3f ms\n", coldMs(text, plain), warmMs(text, plain));
    std::printf(
        "keepAllMarkdown: cold %.2f ms, from the memo %.3f ms\n", coldMs(text, markdown), warmMs(text, markdown));
    // The model keeps its blocks while its text stays; a second section view of the same note still parses, with
    // the joined text from the memo.
    std::printf("block model: cold %.2f ms, joined text from the memo %.2f ms\n", coldMs(text, blocks),
        bench::medianMs(
            kRuns, [&model] { model.setText(QString()); }, [&] { return blocks(text); }));
    return 0;
}
