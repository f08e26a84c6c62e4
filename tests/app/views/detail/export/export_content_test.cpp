/*
 * Checks two steps of an export: the state each item shows from the loads behind it, and the
 * Markdown, title and file name built from the loaded sources. The first test combines load flags
 * in a table. The others start from a full set of sources, damage part of it and look at the
 * notice at the top or at the missing result. Items that could not be parsed reach the builder
 * through a ListParseLedger, which keeps its counts by site and lecture.
 */
#include "app/core/list_parse.h"
#include "app/core/list_parse_ledger.h"
#include "app/views/detail/export/export_content_builder.h"
#include "app/views/detail/export/export_item_states.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

const QString kLectureId = QStringLiteral("L1");

ExportLoad loading()
{
    return { .loading = true };
}

ExportLoad failed()
{
    return { .failed = true };
}

TEST(ExportItemStates, FailedThenLoadingThenReadyElseEmptyPerItem)
{
    // The has flags are set and nothing is loading or failed, so each row below differs from a
    // fully ready lecture just by what its change does.
    const ExportLoads allReady { .hasSegments = true, .hasDetailedNotes = true, .hasSummary = true, .hasBoxes = true };
    // Works on a copy, so the changes of one row do not leak into the next.
    const auto with = [&](auto change) {
        ExportLoads loads = allReady;
        change(loads);
        return loads;
    };
    using S = ExportItemState;
    const struct
    {
        const char *name;
        ExportLoads loads;
        // script, detailed notes, key points, at a glance
        QList<S> states;
    } cases[] = {
        { "everything there", allReady, { S::ready, S::ready, S::ready, S::ready } },
        { "the majors failed alone", with([](ExportLoads &l) { l.majors = failed(); }),
            { S::ready, S::ready, S::failed, S::ready } },
        { "the majors loading", with([](ExportLoads &l) { l.majors = loading(); }),
            { S::loading, S::loading, S::loading, S::ready } },
        { "the notes loading", with([](ExportLoads &l) { l.notes = loading(); }),
            { S::ready, S::loading, S::loading, S::loading } },
        { "a failure wins over loading", with([](ExportLoads &l) {
             // Every item here has a failed source, and three of them a loading one as well.
             // Failed is expected throughout, so waiting for the rest cannot hide an error.
             l.notes = failed();
             l.boxes = loading();
             l.segments = failed();
             l.majors = loading();
         }),
            { S::failed, S::failed, S::failed, S::failed } },
        { "the boxes failed", with([](ExportLoads &l) { l.boxes = failed(); }),
            { S::ready, S::ready, S::failed, S::ready } },
        { "notes without boxes, summary or script", with([](ExportLoads &l) {
             l.hasBoxes = false;
             l.hasSummary = false;
             l.hasSegments = false;
         }),
            { S::empty, S::ready, S::empty, S::empty } },
        { "boxes without detailed notes", with([](ExportLoads &l) { l.hasDetailedNotes = false; }),
            { S::ready, S::empty, S::empty, S::ready } },
    };
    for (const auto &c : cases) {
        // The order of allExportItems must match the order of the expected states, since the two
        // lists are compared by position.
        QList<S> states;
        for (ExportItem item : allExportItems)
            states.append(exportItemStateOf(item, c.loads));
        EXPECT_EQ(states, c.states) << c.name;
    }
}

// Counts `count` unreadable items of `site` for the lecture in `ledger`.
void drop(ListParseLedger &ledger, ListParseSite site, int count, const QString &scope = kLectureId)
{
    // The parser throws for each entry, so the whole list is dropped and counted. Its return type
    // is written out because a body that does nothing but throw would be deduced as void.
    parseItems(
        ledger, QVariantList(count, 0), [](const QVariant &) -> int { throw std::runtime_error("unreadable"); }, site,
        scope);
}

Lecture lecture()
{
    Lecture made;
    made.id = kLectureId;
    made.title = QStringLiteral("미적분");
    made.createdAt = time::Instant::fromSeconds(1772884800);
    return made;
}

ExportSources sources()
{
    // Holds enough text for each of the four items to be exported, which the later tests rely on
    // before they take something away.
    return { .segments = QList<ScriptSegment> { { 1, 0, 4, QStringLiteral("인사"), {} } },
        .majors = { { QStringLiteral("개요"), 0, {} } },
        .notes = LectureNotes { QStringLiteral("## 개요\n본문"), QStringLiteral("요약"), std::nullopt },
        .boxes = { { 0, QStringLiteral("요점") } } };
}

TEST(ExportContent, TheMissingDataLineNamesFailedLoadsThenDroppedItemsByLabel)
{
    // The box drops belong to the exported lecture, the segment drops to another scope. The second
    // must not show up in any notice, even for the script.
    ListParseLedger ledger;
    drop(ledger, ListParseSite::coreBoxes, 2);
    drop(ledger, ListParseSite::scriptSegments, 3, QStringLiteral("another lecture"));
    ExportSources missing = sources();
    // The list is emptied and the flag set as well, because an empty list alone would not tell a
    // failed load from a lecture without majors.
    missing.majors = {};
    missing.majorsMissing = true;

    const std::optional<ExportContent> notes
        = ExportContentBuilder::contentOf(ExportItem::detailNotes, lecture(), missing, ledger);
    ASSERT_TRUE(notes);
    // The failed majors come first without a number, then the two dropped boxes with their count,
    // joined in one line above the title.
    EXPECT_TRUE(notes->markdown.startsWith(
        QStringLiteral("> ⚠\uFE0F 목차·핵심 박스 2개를 불러오지 못해 이 글에서 빠져 있어요.\n\n# 미적분\n")))
        << notes->markdown.toStdString();
    EXPECT_EQ(notes->title, "미적분 — 상세노트");
    EXPECT_EQ(notes->fileName, "Tavoni_상세노트_미적분");

    // A failed load of the boxes and boxes dropped while parsing carry different labels, so both
    // can stand in the same notice.
    ExportSources boxesMissing = sources();
    boxesMissing.boxesMissing = true;
    const std::optional<ExportContent> boxes
        = ExportContentBuilder::contentOf(ExportItem::coreBoxes, lecture(), boxesMissing, ledger);
    ASSERT_TRUE(boxes);
    EXPECT_TRUE(boxes->markdown.startsWith(QStringLiteral("> ⚠\uFE0F 핵심 상자·핵심 박스 2개를")))
        << boxes->markdown.toStdString();
    EXPECT_TRUE(ExportContentBuilder::contentOf(ExportItem::script, lecture(), missing, ledger)
                    ->markdown.startsWith(QStringLiteral("> ⚠\uFE0F 목차를 불러오지 못해")))
        << "another lecture's drops and the boxes are not the script's";
    EXPECT_TRUE(ExportContentBuilder::contentOf(ExportItem::studyCheck, lecture(), missing, ledger)
                    ->markdown.startsWith(QStringLiteral("# 미적분\n")))
        << "the at-a-glance text carries no notice";
    EXPECT_TRUE(ExportContentBuilder::contentOf(ExportItem::script, lecture(), sources(), ListParseLedger())
                    ->markdown.startsWith(QStringLiteral("# 미적분\n")))
        << "nothing missing, no notice";
}

TEST(ExportContent, AnItemWithoutTextHasNothingToExport)
{
    const ListParseLedger ledger;
    const struct
    {
        const char *name;
        ExportItem item;
        // Each change damages one source. The two boxes rows with blank text show that key points
        // need both detailed notes and a box with something in it; whitespace counts as nothing.
        std::function<void(ExportSources &)> change;
    } cases[] = {
        { "no script", ExportItem::script, [](ExportSources &s) { s.segments.reset(); } },
        { "an empty script", ExportItem::script, [](ExportSources &s) { s.segments = QList<ScriptSegment> {}; } },
        { "no notes", ExportItem::detailNotes, [](ExportSources &s) { s.notes.reset(); } },
        { "blank notes", ExportItem::detailNotes,
            [](ExportSources &s) { s.notes->detailedMarkdown = QStringLiteral(" \n"); } },
        { "blank notes under boxes", ExportItem::coreBoxes,
            [](ExportSources &s) { s.notes->detailedMarkdown = QString(); } },
        { "only blank boxes", ExportItem::coreBoxes,
            [](ExportSources &s) {
                s.boxes = { { 0, QStringLiteral("  ") } };
            } },
        { "a blank summary", ExportItem::studyCheck,
            [](ExportSources &s) { s.notes->summaryMarkdown = QStringLiteral("\t"); } },
    };
    for (const auto &c : cases) {
        ExportSources given = sources();
        // The undamaged sources must give content first. Otherwise the empty result below could
        // have another cause than the change.
        ASSERT_TRUE(ExportContentBuilder::contentOf(c.item, lecture(), given, ledger)) << c.name;
        c.change(given);
        EXPECT_EQ(ExportContentBuilder::contentOf(c.item, lecture(), given, ledger), std::nullopt) << c.name;
    }
}

} // namespace
} // namespace tavoni
