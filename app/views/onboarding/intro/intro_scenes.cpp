/*
 * Holds the content of the intro's scenes and the small calculations that lay them out: number
 * format, bar length, headline lines and the choice of canvas. The scenes are built once and
 * shared by reference, and the functions keep no state of their own.
 */
#include "app/views/onboarding/intro/intro_scenes.h"

#include "app/core/responsive.h"

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

// The shortest share of its row a bar may fill.
constexpr double introSliver = 0.02;

// The six other services keep their letters across the charts, so on the wide canvas a row moves between ranks.
QList<IntroBar> introChart(std::initializer_list<std::pair<const char *, int>> rows)
{
    QList<IntroBar> bars;
    for (const auto &[label, value] : rows) {
        const QString name = QString::fromUtf8(label);
        // The label alone decides which bar is highlighted, so the app's name must be spelled
        // exactly like this in the charts.
        bars.append({ name, value, name == QStringLiteral("Tavoni") });
    }
    return bars;
}

// Bars must be listed from top to bottom as they should appear, since IntroBarRows takes the rank
// from the position. The charts leave maxValue at 100, so a value of 68 fills 0.68 of its row.
QList<IntroScene> makeIntroScenes()
{
    const QString allServices = QStringLiteral("자체 비교 · 7개 서비스 · 강의 4개 평균");
    return {
        { .durationMs = 3500,
            .tag = QStringLiteral("상세노트"),
            .headline = { { QStringLiteral("예시·수치·일화까지\n") }, { QStringLiteral("더 꼼꼼하게"), true } },
            .badge = QStringLiteral("세부 내용 보존율 1위"),
            .source = allServices + QStringLiteral(" · 2026년 10월"),
            .bars = introChart({ { "Tavoni", 68 }, { "서비스 A", 59 }, { "서비스 B", 39 }, { "서비스 C", 27 },
                { "서비스 D", 20 }, { "서비스 E", 8 }, { "서비스 F", 2 } }),
            .unit = QStringLiteral("%") },
        { .durationMs = 2500,
            .tag = QStringLiteral("상세노트"),
            .headline
            = { { QStringLiteral("강의 핵심\n") }, { QStringLiteral("96%"), true }, { QStringLiteral("를 담았어요") } },
            .badge = QStringLiteral("핵심 내용 보존율 1위"),
            .source = allServices,
            .bars = introChart({ { "Tavoni", 96 }, { "서비스 A", 91 }, { "서비스 B", 84 }, { "서비스 D", 71 },
                { "서비스 C", 68 }, { "서비스 E", 25 }, { "서비스 F", 20 } }),
            .unit = QStringLiteral("%") },
        { .durationMs = 3000,
            .tag = QStringLiteral("스크립트"),
            .headline = { { QStringLiteral("전문 용어 받아쓰기\n") }, { QStringLiteral("93%"), true } },
            .badge = QStringLiteral("최상위권"),
            .source = allServices,
            .bars = introChart({ { "서비스 B", 94 }, { "Tavoni", 93 }, { "서비스 A", 89 }, { "서비스 C", 81 },
                { "서비스 E", 80 }, { "서비스 F", 79 }, { "서비스 D", 70 } }),
            .unit = QStringLiteral("%") },
        { .durationMs = 2500,
            .headline = { { QStringLiteral("녹음만 하세요\n") }, { QStringLiteral("정리는 Tavoni"), true },
                { QStringLiteral("이 할게요") } },
            .isFinal = true },
    };
}

} // namespace

const QList<IntroScene> &introScenes()
{
    // Built on the first call and kept until the program ends, so references to its scenes stay
    // valid.
    static const QList<IntroScene> scenes = makeIntroScenes();
    return scenes;
}

QString introComma(qint64 value)
{
    // The sign is set aside while grouping; otherwise -123 would become "-,123".
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Works from right to left, so an inserted comma does not shift the places still to come. For
    // 1234567 the commas go in at 4 and then at 1; 999 starts at 0 and gets none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

double introBarFill(int value, int maxValue)
{
    // A maxValue of zero or less gives a share of 0 instead of a division by zero, and the bar
    // shows as the sliver. A value of 150 out of 100 is cut to 1.
    const double share = maxValue > 0 ? double(value) / maxValue : 0;
    return std::clamp(std::isfinite(share) ? share : 0.0, introSliver, 1.0);
}

QList<QList<IntroRun>> introHeadlineLines(const QList<IntroRun> &runs)
{
    QList<QList<IntroRun>> lines(1);
    for (const IntroRun &run : runs) {
        // "강의 핵심\n" splits into the text and an empty piece. The empty piece opens the second line
        // but is not added to it, and the next two runs, "96%" and "를 담았어요", then share that line.
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        for (qsizetype at = 0; at < pieces.size(); ++at) {
            if (at > 0)
                lines.append(QList<IntroRun>());
            if (!pieces[at].isEmpty())
                lines.last().append(IntroRun { pieces[at], run.emphasised });
        }
    }
    lines.removeIf([](const QList<IntroRun> &line) { return line.isEmpty(); });
    return lines;
}

bool isWideIntroCanvas(QSizeF available)
{
    // A square window is not wide, whatever its size.
    return isTablet(available.width()) && available.width() > available.height();
}

} // namespace tavoni
