/*
 * Checks how a selection of lecture ids is sorted for deleting or moving and which Korean sentence
 * the user then reads. The ids are looked up in one fixed list and split into those that can be
 * acted on and those left out. From that split come a refusal, when nothing can be acted on, or a
 * report that also takes the number of failures.
 */
#include "app/views/dashboard/selection/selection_copy.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {

// Stands in the type's own namespace, outside the unnamed one, because GoogleTest finds it by
// argument-dependent lookup. Failed comparisons then show the colour and the text.
void PrintTo(const SelectionReport &report, std::ostream *out)
{
    *out << (report.failed ? "red " : "success ") << '"' << report.text.toStdString() << '"';
}

namespace {

// The title repeats the id, and the origin is the server unless a case asks for a local card.
Lecture lecture(const char *id, const char *status, LectureCardOrigin origin = LectureCardOrigin::server)
{
    Lecture made;
    made.id = QString::fromUtf8(id);
    made.title = made.id;
    made.status = QString::fromUtf8(status);
    made.origin = origin;
    return made;
}

/// The dashboard's list: finished, failed and busy server lectures, two local cards and the sample lecture; "gone"
/// names a lecture that left the list after it was selected.
const LecturesById lectures
    = lecturesById({ lecture("done", "completed"), lecture("failed", "failed"), lecture("busy", "processing"),
        lecture("queued", "queued"), lecture("local", "pending_recording", LectureCardOrigin::local),
        lecture("upload", "uploading", LectureCardOrigin::local), lecture("sample_lecture", "completed") });

QStringList ids(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromUtf8(name));
    return list;
}

// Busy and local lectures are left out, while failed ones may be trashed like finished ones. The
// ids to trash keep the order of selection, so "failed" stays ahead of "done".
TEST(SelectionCopyTest, aDeleteTrashesOnlyFinishedServerLecturesAndNamesEveryReasonForTheRestInOrder)
{
    struct Case
    {
        const char *what;
        QStringList selected;
        // How many of the trash requests failed. The report subtracts them: two to trash with one
        // failure reads as one deleted and one failed.
        int failures;
        QStringList toTrash;
        // The three counts are busy, local and other. A lecture gone from the list counts as
        // other, while the sample is in none of them and gets a clause of its own in the report.
        ExcludedFromDelete excluded;
        // The flag marks a failure, and one failed item is enough to set it even when others were
        // deleted.
        SelectionReport report;
    };
    const Case cases[] = {
        { "finished, busy and local", ids({ "busy", "done", "local" }), 0, ids({ "done" }), { 1, 1, 0 },
            { "1개 강의를 삭제했어요 (정리 중 1개는 제외) (아직 정리를 시작하지 않은 녹음 1개는 제외)", false } },
        { "failed ones go too, in the order of selecting", ids({ "failed", "queued", "done" }), 0,
            ids({ "failed", "done" }), { 1, 0, 0 }, { "2개 강의를 삭제했어요 (정리 중 1개는 제외)", false } },
        { "every reason at once, with a failure", ids({ "upload", "done", "sample_lecture", "gone", "failed" }), 1,
            ids({ "done", "failed" }), { 0, 1, 1 },
            { "1개 삭제, 1개 실패 (아직 정리를 시작하지 않은 녹음 1개는 제외) (1개는 지울 수 없어 뺐어요) (샘플 강의는 "
              "지울 수 없어 뺐어요)",
                true } },
        { "all refused", ids({ "done", "failed" }), 2, ids({ "done", "failed" }), { 0, 0, 0 },
            { "0개 삭제, 2개 실패", true } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DeleteSelection selection = sortDeleteSelection(c.selected, lectures);
        EXPECT_EQ(selection.toTrash, c.toTrash);
        EXPECT_EQ(selection.excluded, c.excluded);
        // A refusal belongs to a selection with nothing to trash, so it must be empty here, even
        // where all the requests then fail.
        EXPECT_EQ(deleteRefusal(selection), std::nullopt);
        EXPECT_EQ(deleteReport(selection, c.failures), c.report);
    }
}

// Busy lectures alone have to wait, and busy with local ones get a sentence covering both. Local
// cards selected with the sample are told about the local cards alone.
TEST(SelectionCopyTest, aDeleteWithNothingToTrashSaysWhereTheSelectedItemsCanGo)
{
    struct Case
    {
        QStringList selected;
        const char *refusal;
    };
    const Case cases[] = {
        { ids({ "busy", "queued" }), "정리 중인 강의는 삭제할 수 없어요. 정리가 끝난 뒤 삭제해주세요." },
        { ids({ "busy", "local" }),
            "정리 중인 강의는 정리가 끝난 뒤, 아직 정리를 시작하지 않은 녹음은 카드의 「취소」로 지울 수 있어요." },
        { ids({ "local", "sample_lecture", "upload" }),
            "아직 정리를 시작하지 않은 녹음은 여기서 지울 수 없어요. 카드의 「취소」를 눌러 주세요." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected.join(u',').toStdString());
        EXPECT_EQ(deleteRefusal(sortDeleteSelection(c.selected, lectures)), QString::fromUtf8(c.refusal));
    }
}

// The total is used up in a fixed order: busy, then local, then the rest. With "busy", "queued"
// and "local" but a total of 2, both places go to the busy ones and the local card is not counted.
TEST(SelectionCopyTest, theExcludedCountsNeverAddUpToMoreThanWasLeftOut)
{
    struct Case
    {
        QStringList selected;
        // The upper limit for the three counts together; at zero they all stay zero.
        int total;
        ExcludedFromDelete excluded;
    };
    const Case cases[] = {
        { ids({ "busy", "local", "gone" }), 3, { 1, 1, 1 } },
        { ids({ "busy", "queued", "local" }), 2, { 2, 0, 0 } },
        { ids({ "busy", "local", "upload" }), 2, { 1, 1, 0 } },
        { ids({ "busy", "queued", "local" }), 0, { 0, 0, 0 } },
        { ids({ "done", "sample_lecture", "local" }), 1, { 0, 1, 0 } },
    };
    // Ids in this set are being deleted, so "done" is not counted as left out.
    const QSet<QString> toTrash { QStringLiteral("done") };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.selected.join(u',') + QStringLiteral(" of %1").arg(c.total)).toStdString());
        EXPECT_EQ(countExcludedFromDelete(lectures, toTrash, c.selected, c.total), c.excluded);
    }
}

// Title and button are the same for both kinds; the body alone changes its counting word.
TEST(SelectionCopyTest, theTrashQuestionCountsTheItemsInTheirOwnWord)
{
    for (const bool isBook : { false, true }) {
        const DashboardDeleteDialogCopy copy = dashboardDeleteDialogCopy(3, isBook);
        EXPECT_EQ(copy.title, QStringLiteral("휴지통으로 이동"));
        EXPECT_EQ(copy.confirmLabel, QStringLiteral("휴지통으로 이동"));
        EXPECT_EQ(copy.body,
            (isBook ? QStringLiteral("3개 PDF를") : QStringLiteral("3개 강의를"))
                + QStringLiteral(
                    " 휴지통으로 옮겨요.\n30일 후 영구히 삭제되며, 그 전에는 휴지통에서 복원할 수 있어요."));
    }
}

// Moving is wider than deleting: a busy lecture may change folder. The sample and local cards are
// left out with a clause each, whereas a lecture gone from the list is dropped without mention.
TEST(SelectionCopyTest, aMoveTakesEveryServerLectureInSelectionOrderAndReportsFailuresInRed)
{
    struct Case
    {
        const char *what;
        QStringList selected;
        // Subtracted from the movable ids, so three movable with one failure reads as two moved
        // and one failed.
        int failures;
        QStringList movable;
        SelectionReport report;
    };
    const Case cases[] = {
        { "one of three refused", ids({ "busy", "failed", "done" }), 1, ids({ "busy", "failed", "done" }),
            { "2개 이동, 1개 실패", true } },
        { "the sample and a local card left out", ids({ "local", "done", "sample_lecture" }), 0, ids({ "done" }),
            { "1개 강의 이동 완료 (샘플 강의는 옮길 수 없어 뺐어요) (정리를 시작하지 않은 녹음은 뺐어요)", false } },
        { "a lecture gone from the list", ids({ "gone", "queued" }), 0, ids({ "queued" }),
            { "1개 강의 이동 완료", false } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MoveSelection selection = sortMoveSelection(c.selected, lectures);
        EXPECT_EQ(selection.movable, c.movable);
        EXPECT_EQ(moveRefusal(selection), std::nullopt);
        EXPECT_EQ(moveReport(selection, c.failures), c.report);
    }
}

// A local card in the selection decides the reason even next to the sample. Without one, the
// general sentence covers both the sample and a lecture gone from the list.
TEST(SelectionCopyTest, aMoveWithNothingMovableSaysWhy)
{
    EXPECT_EQ(moveRefusal(sortMoveSelection(ids({ "upload", "sample_lecture" }), lectures)),
        QStringLiteral("아직 정리를 시작하지 않은 녹음은 폴더를 옮길 수 없어요."));
    EXPECT_EQ(moveRefusal(sortMoveSelection(ids({ "gone", "sample_lecture" }), lectures)),
        QStringLiteral("옮길 수 있는 강의가 없어요."));
}

} // namespace
} // namespace tavoni
