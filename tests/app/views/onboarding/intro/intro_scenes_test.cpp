/*
 * Checks the intro's content and the plain functions that shape it, with no window or clock:
 * number grouping, bar lengths, headline breaks, the choice of canvas and the scenes themselves.
 * The last test feeds the scenes in order to the row model, which has to keep every row in place
 * so that the bars can glide to new ranks.
 */
#include "app/views/onboarding/intro/intro_bar_rows.h"
#include "app/views/onboarding/intro/intro_scenes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(IntroScenesTest, values_take_a_comma_before_every_group_of_three_digits)
{
    // The edges are 999, which takes no comma, and 1000, the first that does. A minus sign is not
    // counted as a digit, so -1375 gives "-1,375".
    const struct
    {
        qint64 value;
        const char *shown;
    } cases[] = { { 0, "0" }, { 68, "68" }, { 999, "999" }, { 1000, "1,000" }, { 1375, "1,375" },
        { 1234567, "1,234,567" }, { -1375, "-1,375" } };
    for (const auto &testCase : cases)
        EXPECT_EQ(introComma(testCase.value), QString::fromUtf8(testCase.shown)) << testCase.value;
}

TEST(IntroScenesTest, a_bar_fills_its_share_with_a_sliver_at_least_and_the_row_at_most)
{
    // The share is value / maxValue, held between 0.02 and 1: 1 of 100 would be 0.01 and is raised
    // to 0.02, while 150 of 100 would be 1.5 and is cut to 1. A maximum of 0 gives the sliver
    // instead of a division by zero.
    const struct
    {
        int value;
        int maxValue;
        double fill;
    } cases[] = { { 0, 100, 0.02 }, { 1, 100, 0.02 }, { 68, 100, 0.68 }, { 100, 100, 1 }, { 150, 100, 1 },
        { -5, 100, 0.02 }, { 5, 0, 0.02 } };
    for (const auto &testCase : cases) {
        EXPECT_DOUBLE_EQ(introBarFill(testCase.value, testCase.maxValue), testCase.fill)
            << testCase.value << " of " << testCase.maxValue;
    }
}

TEST(IntroScenesTest, a_headline_breaks_at_each_new_line_and_drops_empty_pieces_and_lines)
{
    // The first run splits into an empty piece, the text and another empty piece, so it fills one
    // line and ends it. The other two runs have no break between them and share the second line; a
    // change of run alone starts no new line. The two breaks at the end add nothing.
    const QList<QList<IntroRun>> lines = introHeadlineLines({ { QStringLiteral("\n강의 핵심\n") },
        { QStringLiteral("96%"), true }, { QStringLiteral("를 담았어요\n\n") } });
    ASSERT_EQ(lines.size(), 2);
    ASSERT_EQ(lines[0].size(), 1);
    EXPECT_EQ(lines[0][0].text, QStringLiteral("강의 핵심"));
    ASSERT_EQ(lines[1].size(), 2);
    EXPECT_EQ(lines[1][0].text, QStringLiteral("96%"));
    EXPECT_TRUE(lines[1][0].emphasised);
    EXPECT_EQ(lines[1][1].text, QStringLiteral("를 담았어요"));
    EXPECT_FALSE(lines[1][1].emphasised);
}

TEST(IntroScenesTest, the_wide_canvas_needs_a_window_wide_enough_and_wider_than_tall)
{
    // Both conditions show at their edges: 599 x 300 is wider than tall but below the 600 minimum,
    // 600 x 599 just passes, and 600 x 600 fails because width must exceed height.
    const struct
    {
        QSizeF size;
        bool wide;
    } cases[] = { { { 800, 900 }, false }, { { 1280, 720 }, true }, { { 599, 300 }, false }, { { 600, 599 }, true },
        { { 600, 600 }, false } };
    for (const auto &testCase : cases)
        EXPECT_EQ(isWideIntroCanvas(testCase.size), testCase.wide)
            << testCase.size.width() << "x" << testCase.size.height();
}

TEST(IntroScenesTest, the_charts_share_their_services_and_the_closing_scene_has_none)
{
    const QList<IntroScene> &scenes = introScenes();
    ASSERT_EQ(scenes.size(), 4);
    QStringList labels;
    for (const IntroBar &bar : scenes[0].bars)
        labels.append(bar.label);
    // Charts may list the services in a different order, so both sides are sorted and only the set
    // of names is compared.
    labels.sort();
    for (const IntroScene &scene : scenes.first(3)) {
        QStringList own;
        for (const IntroBar &bar : scene.bars) {
            own.append(bar.label);
            EXPECT_EQ(bar.isOwn, bar.label == QStringLiteral("Tavoni"));
        }
        own.sort();
        EXPECT_EQ(own, labels) << scene.badge.toStdString();
    }
    EXPECT_TRUE(scenes.last().isFinal);
    EXPECT_TRUE(scenes.last().bars.isEmpty());
}

TEST(IntroScenesTest, bar_rows_keep_their_place_and_move_only_their_rank_from_chart_to_chart)
{
    IntroBarRows rows;
    rows.show(introScenes()[0]);
    ASSERT_EQ(rows.rowCount(), 7);
    const auto labelAt = [&](int row) { return rows.index(row).data(IntroBarRows::LabelRole).toString(); };
    // Finds a service by its label whatever row it sits in; -1 means that no row has it and can't
    // be mistaken for a rank, as ranks start at 0.
    const auto rankOf = [&](const QString &label) {
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (labelAt(row) == label)
                return rows.index(row).data(IntroBarRows::RankRole).toInt();
        }
        return -1;
    };
    // Three sample rows, the first two and the last, are noted now and compared after all the
    // changes.
    const QStringList order = { labelAt(0), labelAt(1), labelAt(6) };
    EXPECT_EQ(rankOf(QStringLiteral("Tavoni")), 0);
    EXPECT_EQ(rankOf(QStringLiteral("서비스 C")), 3);

    // Created after the first show(), so filling the empty model is not counted; from here on a
    // reset would make the view build its rows anew and lose the movement.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    rows.show(introScenes()[1]);
    EXPECT_EQ(rankOf(QStringLiteral("서비스 D")), 3) << "D and C change places";
    EXPECT_EQ(rankOf(QStringLiteral("서비스 C")), 4);
    rows.show(introScenes()[2]);
    EXPECT_EQ(rankOf(QStringLiteral("서비스 B")), 0);
    EXPECT_EQ(rankOf(QStringLiteral("Tavoni")), 1);
    EXPECT_DOUBLE_EQ(rows.index(0).data(IntroBarRows::FillRole).toDouble() > 0, true);

    // The closing scene has no bars, yet showing it must not empty the model.
    rows.show(introScenes()[3]);
    EXPECT_EQ(rankOf(QStringLiteral("서비스 B")), 0) << "the closing scene keeps the last chart";
    EXPECT_EQ(resets.count(), 0) << "no row is made anew";
    EXPECT_EQ((QStringList { labelAt(0), labelAt(1), labelAt(6) }), order);
}

} // namespace
} // namespace tavoni
