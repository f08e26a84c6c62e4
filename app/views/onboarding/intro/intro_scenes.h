#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

namespace tavoni {

/// A piece of a headline; a piece may break the line with "\n". Emphasised pieces take the accent colour.
struct IntroRun
{
    QString text;
    bool emphasised = false;
};

/// One bar of a comparison chart; the app's own bar is highlighted.
struct IntroBar
{
    QString label;
    int value = 0;
    bool isOwn = false;
};

/// One timed scene of the first-launch intro: a comparison chart, or the closing scene with its two buttons.
struct IntroScene
{
    /// How long the scene plays before the next one starts, in ms.
    int durationMs = 0;
    QString tag;
    QList<IntroRun> headline;
    QString badge;
    /// The fine print under the badge; empty when the scene has none.
    QString source;
    /// Top to bottom; empty on the closing scene.
    QList<IntroBar> bars;
    QString unit;
    /// The value that fills a bar completely.
    int maxValue = 100;
    bool isFinal = false;
};

/// The scenes in the order they play.
const QList<IntroScene> &introScenes();

/// `value` in decimal digits with "," before every group of three from the right: 1375 → "1,375".
QString introComma(qint64 value);

/// How much of its row a bar of `value` fills: never less than a sliver, so a zero still shows, never more than
/// the row.
double introBarFill(int value, int maxValue);

/// The headline's lines: each "\n" starts a new line, empty pieces are dropped, and so are lines left empty.
QList<QList<IntroRun>> introHeadlineLines(const QList<IntroRun> &runs);

/// The chart and its text sit side by side on a fixed canvas only when the window is wide enough and wider than
/// tall; otherwise each scene is a narrow column.
bool isWideIntroCanvas(QSizeF available);

} // namespace tavoni
