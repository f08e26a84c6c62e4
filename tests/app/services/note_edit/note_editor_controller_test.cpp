/*
 * Runs the editor controller's saves against the fake backend and checks them from three sides:
 * the outcome, message and stamp that come back, the JSON body the backend recorded, and the notes
 * it holds afterwards. The controller gets a function that forwards to the bed's backend, so a new
 * controller serves for each call while notes and stamp live in the bed. The helpers for stamp and
 * first major read the bed anew, which lets a later save in the same test follow an earlier one
 * without a conflict.
 */
#include "app/services/note_edit/note_editor_controller.h"
#include "platform/async/scaled_timers.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/note_edit/note_edit_bed.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::Reply;
using test::await;

// The saves of the note editor against the fake backend, which keeps the notes and their stamp.
class NoteSaveTest : public ::testing::Test
{
protected:
    // Used as a temporary, which lives to the end of the full expression; the await therefore has
    // to stand in the same expression as the call.
    NoteEditorController controller() { return NoteEditorController(saver()); }
    // The lambda is no coroutine itself. It hands back the backend's task, so its own captures are
    // not needed once it has returned.
    NoteSaver saver()
    {
        return [this](QString lectureId, time::Instant base, std::optional<QList<CoreBox>> boxes,
                   std::optional<QString> detailed, std::optional<QString> summary) {
            return bed.editing.saveNote(lectureId, base, boxes, detailed, summary);
        };
    }
    // The stamp of this moment, not of the opening. Each successful save may move it, and a save
    // under an older one would be a conflict.
    time::Instant stamp() const { return *time::parseIso(QString::fromStdString(bed.notes().updatedAt)); }
    // A fixed copy of the bed's boxes as first stored; it does not follow later saves.
    QList<CoreBox> boxes() const
    {
        return { { 0, QStringLiteral("**1.** 극한의 요점") }, { 60.5, QStringLiteral("**1.** 연속의 요점") } };
    }
    MajorBlock firstMajor() const
    {
        return NoteEditService::splitBlock(
            NoteEditService::splitMajors(QString::fromStdString(bed.notes().detailedMd)).majors.at(0));
    }
    // Needs at least one notes save to have reached the backend, since it takes the last recorded
    // body.
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(bed.sentBodies().back())).object();
    }
    // Sends the box of major 1 with no edited block, so the notes text goes along as it is stored.
    NoteSaveResult saveBox(const QString &text)
    {
        return await(controller().saveMajor(stamp(), boxes(), std::nullopt,
            QString::fromStdString(bed.notes().detailedMd), bed.lectureId, 1, test::editedLectureStarts(), text));
    }

    test::NoteEditBed bed;
};

TEST_F(NoteSaveTest, EachKindOfEditSendsOnlyItsOwnParts)
{
    const QString notes = QString::fromStdString(bed.notes().detailedMd);
    const QString sentStamp = QStringLiteral("2026-03-01T09:00:00.123456Z");

    NoteSaveResult body
        = await(controller().saveMajor(stamp(), boxes(), firstMajor().withPartBody(1, QStringLiteral("고친 정의")),
            notes, bed.lectureId, 0, test::editedLectureStarts(), std::nullopt));
    EXPECT_EQ(body.outcome, NoteSaveOutcome::saved);
    EXPECT_EQ(body.message, QStringLiteral("저장했어요"));
    EXPECT_EQ(body.newStamp, stamp()) << "the server's stamp, to the microsecond";
    // QJsonObject gives its keys in alphabetical order, so the expected list is written that way.
    EXPECT_EQ(lastBody().keys(), (QStringList { "base_updated_at", "detailed_md" }));
    EXPECT_EQ(lastBody().value("base_updated_at").toString(), sentStamp) << "six digits go back as they came";
    // The edited part is written with a blank line between heading and text and another one after
    // the text.
    EXPECT_TRUE(lastBody().value("detailed_md").toString().contains(QStringLiteral("### 정의\n\n고친 정의\n\n")));

    // A box equal to the stored one sends the notes alone; a changed box sends every box, only its own changed.
    EXPECT_EQ(saveBox(QStringLiteral("**1.** 연속의 요점")).outcome, NoteSaveOutcome::saved);
    EXPECT_EQ(lastBody().keys(), (QStringList { "base_updated_at", "detailed_md" }));
    EXPECT_EQ(saveBox(QStringLiteral("  **1.** 고친 연속  \n")).outcome, NoteSaveOutcome::saved);
    // Major 1 starts at 60.0 and its box at 60.5; the box goes back under its own 60.5. The spaces
    // and the line break around the typed text are sent as they are.
    EXPECT_EQ(lastBody().value("boxes_json").toArray(),
        (QJsonArray { QJsonObject { { "start", 0 }, { "box_md", "**1.** 극한의 요점" } },
            QJsonObject { { "start", 60.5 }, { "box_md", "  **1.** 고친 연속  \n" } } }));

    // Needs no notes and no boxes: an at-a-glance save carries its own text and the stamp.
    const NoteSaveResult glance
        = await(controller().saveStudyCheck(stamp(), bed.lectureId, QStringLiteral("새 한눈에\n")));
    EXPECT_EQ(glance.outcome, NoteSaveOutcome::saved);
    EXPECT_EQ(lastBody().keys(), (QStringList { "base_updated_at", "summary_md" }));
    EXPECT_EQ(bed.notes().summaryMd, "새 한눈에\n");
    EXPECT_EQ(bed.notes().detailedMd.find("고친 정의") != std::string::npos, true) << "earlier saves stay";
}

TEST_F(NoteSaveTest, EditsRefusedBeforeSendingSendNothing)
{
    const QString notes = QString::fromStdString(bed.notes().detailedMd);
    // Each row fills either the block or the box, and the one left empty counts as not edited.
    const struct
    {
        const char *name;
        std::optional<MajorBlock> block;
        int major;
        std::optional<QString> box;
        QString message;
    } cases[] = {
        { "a typed sub heading", firstMajor().withPartBody(0, QStringLiteral("도입\n### 새")), 0, std::nullopt,
            QStringLiteral("고친 내용에 새 소제목이 생겨서 저장하지 못했어요. 줄 맨 앞의 `###` 표시를 빼고 다시 "
                           "시도해 주세요") },
        { "a box of a major without one", std::nullopt, 0, QStringLiteral("새 상자"),
            QStringLiteral("이 핵심 요약의 자리를 찾지 못했어요") },
    };
    for (const auto &c : cases) {
        // The starts differ from the bed's on purpose. With major 0 at 30 instead of 0, neither
        // the box at 0 nor the one at 60.5 pairs with it, which is what the second row needs. The
        // first row has no box text and is refused for its heading.
        const NoteSaveResult result = await(
            controller().saveMajor(stamp(), boxes(), c.block, notes, bed.lectureId, c.major, { 30.0, 60.0 }, c.box));
        EXPECT_EQ(result, (NoteSaveResult { NoteSaveOutcome::failed, c.message, std::nullopt })) << c.name;
    }
    // The counter goes up as soon as the backend is called, before a request is made, so zero
    // shows that the controller itself refused.
    EXPECT_EQ(bed.editing.saves, 0);
}

TEST_F(NoteSaveTest, FailedSavesAreToldByHowTheServerAnswered)
{
    // 50 times faster: the client's 30 s of silence are 600 ms.
    async::ScaledTime time { 50.0 };
    const std::string route = "/api/v1/notes/:noteId";
    Reply late = Reply::json(200, R"({"updated_at":"2026-03-02T00:00:00Z"})");
    // Longer than the 600 ms the client waits, so the client gives up before this answer comes.
    late.delay = 900ms;
    // The message follows the status. A 409 gets the editor's own words even though the server
    // sent some, while a 500 shows the server's message and falls back to a general one when there
    // is none.
    const struct
    {
        const char *name;
        Reply reply;
        NoteSaveOutcome outcome;
        QString message;
    } cases[] = {
        { "409 with a message is a conflict", Reply::json(409, R"({"error":"NOTES_CONFLICT","message":"먼저 바뀜"})"),
            NoteSaveOutcome::conflict, QStringLiteral("다른 기기에서 먼저 수정됐어요. 최신 내용을 다시 불러왔어요") },
        { "no answer in time", late, NoteSaveOutcome::failed, QStringLiteral("인터넷에 연결되면 저장할 수 있어요") },
        { "500 with a message", Reply::json(500, R"({"message":"서버가 잠시 아파요"})"), NoteSaveOutcome::failed,
            QStringLiteral("서버가 잠시 아파요") },
        { "500 without one", Reply::json(500, R"({"error":"BOOM"})"), NoteSaveOutcome::failed,
            QStringLiteral("저장하지 못했어요") },
    };
    for (const auto &c : cases) {
        bed.backend.on("PUT", route, c.reply);
        const NoteSaveResult result = await(controller().saveStudyCheck(stamp(), bed.lectureId, QStringLiteral("글")));
        // The whole result is compared, so a failed save must also come back without a new stamp.
        EXPECT_EQ(result, (NoteSaveResult { c.outcome, c.message, std::nullopt })) << c.name;
    }

    const NoteEditorController broken([](QString, time::Instant, std::optional<QList<CoreBox>>, std::optional<QString>,
                                          std::optional<QString>) -> QCoro::Task<std::optional<time::Instant>> {
        throw std::runtime_error("not a request");
        // Not reached, but the co_return makes the lambda a coroutine: the exception is then kept
        // in the task and comes out where it is awaited, not at the call.
        co_return std::nullopt;
    });
    EXPECT_EQ(await(broken.saveStudyCheck(stamp(), bed.lectureId, QStringLiteral("글"))).message,
        QStringLiteral("저장하지 못했어요"));
}

TEST_F(NoteSaveTest, RestoreSavesTheUneditedMajorOrBoxThroughTheSameChecks)
{
    const QString notes = QString::fromStdString(bed.notes().detailedMd);
    const QString unedited = QStringLiteral("## 1. 극한\n원래 도입\n### 정의\n원래 정의\n### 성질\n원래 성질\n");
    // Starts at 60.2 where the stored box starts at 60.5. The two are not matched by equal starts;
    // both belong to the major that starts at 60.0.
    const QList<CoreBox> uneditedBoxes { { 60.2, QStringLiteral("**1.** 원래 연속 요점") } };
    // The notes are the ones read at the top of the test, but the stamp is read at each call, so a
    // second restore does not conflict with the first.
    const auto restore = [&](int major, const QString &original, NoteEditScope scope) {
        return await(controller().restoreMajor(stamp(), boxes(), notes, bed.lectureId, major,
            test::editedLectureStarts(), uneditedBoxes, original, scope));
    };

    EXPECT_EQ(restore(0, unedited, NoteEditScope::body).outcome, NoteSaveOutcome::saved);
    EXPECT_TRUE(lastBody().value("detailed_md").toString().contains(QStringLiteral("### 정의\n\n원래 정의\n\n")));
    EXPECT_EQ(restore(1, unedited, NoteEditScope::box).outcome, NoteSaveOutcome::saved);
    EXPECT_EQ(lastBody().value("boxes_json").toArray().at(1).toObject().value("box_md").toString(),
        QStringLiteral("**1.** 원래 연속 요점"));

    // Has as many sub-sections as the stored major, but one heading reads differently, and that
    // alone counts as a change of structure.
    const QString otherOutline = QStringLiteral("## 1. 극한\n원래 도입\n### 다른 소제목\n글\n### 성질\n글\n");
    EXPECT_EQ(restore(0, otherOutline, NoteEditScope::body).message,
        QStringLiteral(
            "고친 내용이 노트 구조를 바꿔서 저장하지 못했어요. 줄 맨 앞의 `#` 표시를 빼고 다시 시도해 주세요"));
    // The unedited text holds a single major, so index 1 has no original.
    EXPECT_EQ(restore(1, unedited, NoteEditScope::body).message, QStringLiteral("원본을 찾지 못했어요"));
    // The one unedited box belongs to major 1, so major 0 has no original box either.
    EXPECT_EQ(restore(0, unedited, NoteEditScope::box).message, QStringLiteral("원본을 찾지 못했어요"));
}

} // namespace
} // namespace tavoni
