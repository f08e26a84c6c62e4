/*
 * Plays the note editor's save conflict through to its end. A base is built from the bed's stored
 * notes, a save by another device moves the server's stamp on, the editor's own save under the old
 * stamp comes back as a conflict, and adopting the server's version gives a new base that holds
 * the draft below a marker. The fixture's save and adopt both take the base to work from, so a
 * test can hand the base of one adoption to the next save. Other tests call the draft functions
 * and adoptVersion directly, with no request in between.
 */
#include "app/services/note_edit/note_adoption.h"
#include "app/services/note_edit/note_conflict_draft.h"
#include "app/services/note_edit/note_editor_controller.h"
#include "platform/log/log.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/note_edit/note_edit_bed.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::await;

const QString marker = NoteConflictDraft::marker;

// A second device saves the notes between the editor's opening and its save; the editor takes the server's version
// over with what the user had typed below the marker.
class NoteConflictTest : public ::testing::Test
{
protected:
    NoteConflictTest()
    {
        const test::NoteEditBed &server = bed;
        const QString notes = QString::fromStdString(server.notes().detailedMd);
        // What an editor opened on major 0 holds. The stamp is read here, before any test saves
        // from elsewhere, so after savedElsewhere this base is out of date.
        base = NoteEditBase {
            .notesMarkdown = notes,
            .boxes = { { 0, QStringLiteral("**1.** 극한의 요점") }, { 60.5, QStringLiteral("**1.** 연속의 요점") } },
            .block = NoteEditService::splitBlock(NoteEditService::splitMajors(notes).majors.at(0)),
            .boxMarkdown = QStringLiteral("**1.** 극한의 요점"),
            .stamp = *time::parseIso(QString::fromStdString(server.notes().updatedAt)),
        };
    }

    // Saves major 0 with no box text. The base must hold notes, since they are dereferenced, so a
    // base with nothing but a stamp cannot be passed here.
    NoteSaveResult save(const NoteEditBase &from, const MajorBlock &edited)
    {
        const NoteEditorController controller(
            [this](QString id, time::Instant stamp, std::optional<QList<CoreBox>> boxes,
                std::optional<QString> detailed,
                std::optional<QString> summary) { return bed.editing.saveNote(id, stamp, boxes, detailed, summary); });
        return await(controller.saveMajor(from.stamp, from.boxes, edited, *from.notesMarkdown, bed.lectureId, 0,
            test::editedLectureStarts(), std::nullopt));
    }
    // Goes through the bed's backend, whose loadBoxes reads the boxes kept from its last
    // fetchNotes; without a fetch first it would find none.
    NoteAdoption adopt(const NoteEditBase &from, const QString &draft, NoteEditScope scope = NoteEditScope::body)
    {
        return await(
            adoptServerVersion(bed.editing, from, { bed.lectureId, 0, test::editedLectureStarts(), scope }, draft));
    }
    // Replaces the first major and keeps a second one behind it, so that major 0 still has its
    // place. The text must end with a line break, or the next heading would run on from its last
    // line.
    void savedElsewhere(const char *firstMajor)
    {
        bed.library.saveNotesAsAnotherDevice(bed.user, bed.id, std::string(firstMajor) + "## 2. 연속\n연속 글\n");
    }
    static int markers(const QString &text) { return int(text.count(marker)); }

    test::NoteEditBed bed;
    NoteEditBase base;
};

TEST_F(NoteConflictTest, TheServersMajorShowsWithTheDraftBelowTheMarkerAndTheNextSaveGoesThrough)
{
    // Part 0 is the introduction, so part 1 is the first sub-section and part 2 the last.
    const MajorBlock typed = base.block->withPartBody(1, QStringLiteral("내가 고친 정의"));
    savedElsewhere("## 1. 극한\n서버 도입\n### 정의\n서버 정의\n### 성질\n서버 성질\n");
    ASSERT_EQ(save(base, typed).outcome, NoteSaveOutcome::conflict);

    const NoteAdoption first = adopt(base, notePlainText(NoteEditScope::body, typed, std::nullopt));
    ASSERT_TRUE(first.base) << first.reason.toStdString();
    EXPECT_EQ(first.base->block->parts.at(1).text, QStringLiteral("서버 정의"));
    // The whole typed major goes below the marker in the last part, the untouched parts with it.
    // Its headings become ▸ lines, because a part that holds a new ### line is refused when it is
    // saved.
    EXPECT_EQ(first.base->block->parts.at(2).text,
        QStringLiteral("서버 성질\n\n") + marker
            + QStringLiteral("\n\n도입 글\n\n▸ 정의\n내가 고친 정의\n\n▸ 성질\n성질 글"));
    EXPECT_TRUE(first.base->draftAttached);
    EXPECT_EQ(first.base->stamp, *time::parseIso(QString::fromStdString(bed.notes().updatedAt)));

    // Another save elsewhere; the user typed nothing, so only the earlier draft survives, once.
    savedElsewhere("## 1. 극한\n새 도입\n### 정의\n새 정의\n### 성질\n새 성질\n");
    ASSERT_EQ(save(*first.base, *first.base->block).outcome, NoteSaveOutcome::conflict);
    // What the editor shows now is the first server text, the marker and the draft. The text above
    // the marker is unedited, so it must not be carried over as if the user had written it.
    const NoteAdoption second
        = adopt(*first.base, notePlainText(NoteEditScope::body, *first.base->block, std::nullopt));
    ASSERT_TRUE(second.base) << second.reason.toStdString();
    const QString last = second.base->block->parts.at(2).text;
    EXPECT_EQ(markers(last), 1) << last.toStdString();
    EXPECT_TRUE(last.startsWith(QStringLiteral("새 성질\n\n") + marker));
    // Text from the first adoption would show up here if the old server version had been taken for
    // typing.
    EXPECT_FALSE(last.contains(QStringLiteral("서버"))) << last.toStdString();

    // The untouched editor now saves the server's version with the draft, under the newest stamp.
    EXPECT_EQ(save(*second.base, *second.base->block).outcome, NoteSaveOutcome::saved);
    EXPECT_NE(bed.notes().detailedMd.find(marker.toStdString()), std::string::npos);
}

TEST_F(NoteConflictTest, AfterTheServerTextWasEditedTooEverythingButTheMarkerIsKept)
{
    NoteEditBase attached = base;
    // The server's text as it stood before a draft was attached; whatever is above the marker is
    // compared with this.
    attached.pristineText = QStringLiteral("도입 글\n\n### 정의\n정의 글\n\n### 성질\n성질 글");
    const QString draft = QStringLiteral("도입 글 고침\n\n### 정의\n정의 글\n\n### 성질\n성질 글\n\n") + marker
        + QStringLiteral("\n\n예전 초안");
    // The introduction was changed, so the text on both sides of the marker stays, headings
    // included. Four line breaks surround the marker in the draft and three are left, so one goes
    // away with it.
    EXPECT_EQ(NoteConflictDraft::draftToKeep(draft, attached.pristineText, false),
        QStringLiteral("도입 글 고침\n\n### 정의\n정의 글\n\n### 성질\n성질 글\n\n\n예전 초안"));
    EXPECT_EQ(NoteConflictDraft::draftToKeep(QStringLiteral("도입  글\n### 정의\n정의 글\n### 성질\n성질 글\n") + marker
                      + QStringLiteral("\n예전"),
                  attached.pristineText, false),
        QStringLiteral("예전"))
        << "white space alone is no edit";
    // Without a pristine text there is nothing to compare with, and the draft comes back whole.
    EXPECT_EQ(NoteConflictDraft::draftToKeep(QStringLiteral("초안 ## 그대로"), std::nullopt, false),
        QStringLiteral("초안 ## 그대로"));
    // At most six # signs count as a heading: of seven, one stays behind the ▸. Indentation before
    // the signs is dropped, a missing space after them does not matter, and a # inside a line is
    // left alone.
    EXPECT_EQ(NoteConflictDraft::stripHeadings(QStringLiteral("## 대\n  ### 소\n####### 일곱\n#태그\n본문 # 안")),
        QStringLiteral("▸ 대\n▸ 소\n▸ # 일곱\n▸ 태그\n본문 # 안"));
}

TEST_F(NoteConflictTest, AnAtAGlanceDraftLandsAboveTheServersSelfCheckHeading)
{
    // The base decides that this is an at-a-glance adoption, not the scope, which keeps its
    // default of body in the call below.
    const NoteEditBase glance { .stamp = base.stamp };
    const QString typed = QStringLiteral("## 내 한눈에\n고친 줄\n");
    bed.library.saveNotesAsAnotherDevice(
        bed.user, bed.id, std::nullopt, "서버 한눈에\n\n### 자가 점검\n**Q.** 극한이란? → **A.** 다가가는 값\n");
    const NoteAdoption adopted = adopt(glance, typed);
    ASSERT_TRUE(adopted.base) << adopted.reason.toStdString();
    EXPECT_EQ(adopted.base->studyDoc->lines.join(u'\n'),
        QStringLiteral("서버 한눈에\n\n\n") + marker
            + QStringLiteral("\n\n▸ 내 한눈에\n고친 줄\n\n\n### 자가 점검\n**Q.** 극한이란? → **A.** 다가가는 값\n"));
    // Holds neither marker nor draft, so that the next conflict can tell typing from the server's
    // text.
    EXPECT_EQ(adopted.base->pristineText,
        QStringLiteral("서버 한눈에\n\n### 자가 점검\n**Q.** 극한이란? → **A.** 다가가는 값\n"));
    EXPECT_TRUE(adopted.base->draftAttached);

    // A second conflict without typing keeps the earlier draft only, which ends at the self-check heading.
    const QString again = adopted.base->studyDoc->lines.join(u'\n');
    // With true as the last argument the draft stops at the self-check heading; otherwise the
    // server's questions below it would be kept as the user's.
    EXPECT_EQ(NoteConflictDraft::draftToKeep(again, adopted.base->pristineText, true),
        QStringLiteral("▸ 내 한눈에\n고친 줄"));

    // With no self-check heading the draft goes to the end of the text.
    EXPECT_EQ(NoteConflictDraft::insertIntoStudyHead(QStringLiteral("점검 없는 글"), QStringLiteral("초안")),
        QStringLiteral("점검 없는 글\n\n") + marker + QStringLiteral("\n\n초안\n"));
}

TEST_F(NoteConflictTest, AServerVersionWithoutAPlaceForTheDraftIsNotTakenOver)
{
    const LectureNotes oneMajor { QStringLiteral("## 1. 극한\n글\n"), QString(), base.stamp };
    const LectureNotes headingOnly { QStringLiteral("## 1. 극한\n"), QString(), base.stamp };
    const LectureNotes unstamped { QStringLiteral("## 1. 극한\n글\n"), QString(), std::nullopt };
    // Each row lacks one thing. Major 1 is asked of notes whose single major has index 0, the box
    // scope gets an empty box list, a bare heading has no part that could take text, and the last
    // version has no stamp for a later save to be based on.
    const struct
    {
        const char *name;
        int major;
        NoteEditScope scope;
        LectureNotes server;
        QList<CoreBox> boxes;
        QString reason;
    } cases[] = {
        { "fewer majors", 1, NoteEditScope::body, oneMajor, {}, QStringLiteral("대주제 자리가 사라짐") },
        { "no box any more", 0, NoteEditScope::box, oneMajor, {}, QStringLiteral("치던 글을 붙일 칸이 최신본에 없음") },
        { "no part to attach to", 0, NoteEditScope::body, headingOnly, {},
            QStringLiteral("치던 글을 붙일 칸이 최신본에 없음") },
        { "no stamp", 0, NoteEditScope::body, unstamped, {}, QStringLiteral("서버 최신본 없음") },
    };
    for (const auto &c : cases) {
        const NoteAdoption adoption
            = adoptVersion(base, { bed.lectureId, c.major, test::editedLectureStarts(), c.scope },
                QStringLiteral("초안"), c.server, c.boxes);
        EXPECT_FALSE(adoption.base) << c.name;
        EXPECT_EQ(adoption.reason, c.reason) << c.name;
    }
    // Nothing typed needs no place.
    EXPECT_TRUE(adoptVersion(base, { bed.lectureId, 0, {}, NoteEditScope::box }, QString(), oneMajor, {}).base);
}

TEST_F(NoteConflictTest, AFailedFetchIsLoggedWithoutWhatTheServerSaid)
{
    QStringList lines;
    log::setSink([&lines](const QString &line) { lines.append(line); });
    bed.backend.on("GET", "/api/v1/tasks/:taskId/result",
        fakebackend::Reply::json(403, R"({"error":"RESULT_LOCKED","message":"비밀 노트 내용"})"));
    const NoteAdoption adoption = adopt(base, QStringLiteral("초안"));
    // Taken off before the checks: the sink writes to a local list, and a failing ASSERT leaves
    // the test at once.
    log::setSink({});
    EXPECT_FALSE(adoption.base);
    ASSERT_EQ(lines.size(), 1);
    // One arg call fills both places of %1, so the lecture's id is expected in the brackets and in
    // the path.
    const QString expected = QStringLiteral("[NoteEditor] 충돌 후 최신본 반영 실패(%1): badResponse status=403 "
                                            "code=RESULT_LOCKED path=/api/v1/tasks/%1/result")
                                 .arg(bed.lectureId);
    EXPECT_EQ(lines.at(0), expected);
    EXPECT_FALSE(lines.at(0).contains(QStringLiteral("비밀")));
}

} // namespace
} // namespace tavoni
