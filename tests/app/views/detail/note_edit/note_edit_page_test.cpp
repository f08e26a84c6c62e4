/*
 * Drives NoteEditPageController with no QML around it: a test opens it with ready-made arguments,
 * edits through the major editor model and answers each save or fetch by hand through the scripted
 * backend's promises. Messages and close requests land in `shown` and `closes`, which keep running
 * when a test opens several pages in a row. The page's work advances in the event loop, so the
 * tests drain events between an action or answer and the checks on its result. The cases cover
 * leaving, saving, restoring the original, conflicts with a newer version and failures.
 */
#include "app/services/note_edit/note_conflict_draft.h"
#include "app/views/detail/note_edit/note_edit_page_controller.h"
#include "app/views/detail/note_edit/note_major_editor_model.h"
#include "platform/http/request_failure.h"
#include "tests/app/views/detail/note_edit/scripted_note_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_screen_dialogs.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// Carries 123'456 microseconds past the whole second, so a stamp cut down to milliseconds on its
// way to the save would no longer compare equal.
const time::Instant openedStamp = time::Instant::fromMicros(1'772'355'600'123'456);
// Differs from the opening stamp, so a check can tell which of the two versions a save was based
// on.
const time::Instant serverStamp = openedStamp + 5s;
// Two `##` majors, the first with an introduction and one `###` part. The tests edit major 0,
// whose part 0 is the introduction.
const QString openedNotes = QStringLiteral("## 1. 극한\n도입 글\n### 정의\n정의 글\n\n## 2. 연속\n연속 글\n");

// The block is cut from the same text that is passed whole as notesMarkdown, so the part being
// edited and the full notes agree. Both scopes get the same data; just the title and the scope
// field differ.
NoteEditPageArgs majorArgs(NoteEditScope scope)
{
    return NoteEditPageArgs {
        .lectureId = QStringLiteral("L1"),
        .title = scope == NoteEditScope::box ? QStringLiteral("핵심요약 고치기") : QStringLiteral("상세노트 고치기"),
        .notesMarkdown = openedNotes,
        .majorIndex = 0,
        .majorStarts = { 0.0, 60.0 },
        .boxes = { { 0, QStringLiteral("**1.** 극한의 요점") } },
        .majorBlock = NoteEditService::splitBlock(NoteEditService::splitMajors(openedNotes).majors.at(0)),
        .boxMarkdown = QStringLiteral("**1.** 극한의 요점"),
        .scope = scope,
        .baseUpdatedAt = openedStamp,
    };
}

// Builds the failure the backend throws when the server answers with `status`. The body's
// "message" is what a plain failed save shows to the user; on a 409 the page shows its own
// conflict texts instead.
std::exception_ptr answered(int status)
{
    return std::make_exception_ptr(http::RequestFailure(http::RequestFailure::Kind::BadResponse,
        QStringLiteral("failed"), http::Response { status, QVariantMap { { "message", "먼저 바뀜" } }, {} }));
}

// The editor page with a scripted backend and scripted questions, as the page would run it; what it shows and
// whether it closed are recorded.
class NoteEditPageTest : public ::testing::Test
{
protected:
    // Puts a new page in place of the previous one. The backend, the dialogs and the recorded
    // messages stay, so save numbers and close counts continue from the page before.
    void open(NoteEditPageArgs args)
    {
        page = std::make_unique<NoteEditPageController>();
        page->start(std::move(args),
            NoteEditPageParts {
                .backend = &backend,
                .dialogs = &dialogs,
                .show = [this](const QString &message, bool) { shown.append(message); },
                .close = [this] { ++closes; },
            });
    }
    NoteMajorEditorModel *editor() const { return page->majorEditor(); }
    void typeIntoFirstPart(const QString &text) { editor()->setPartText(0, text); }
    // Leaves the save hanging: the backend has recorded it, and the page stays busy until the test
    // sets a value or an exception on the matching saveAnswer.
    void saveTyped()
    {
        typeIntoFirstPart(QStringLiteral("고친 도입"));
        editor()->save();
        test::drainEvents();
    }
    QStringList askedTitles() const
    {
        QStringList titles;
        for (const test::AskedDialog &dialog : dialogs.asked())
            titles.append(dialog.title);
        return titles;
    }

    // The backend and the dialogs are declared before the page that holds pointers to them, so the
    // page is destroyed first.
    test::ScriptedNoteBackend backend;
    test::ScriptedScreenDialogs dialogs;
    std::unique_ptr<NoteEditPageController> page;
    QStringList shown;
    int closes = 0;
};

// The close count is a running total over three pages: 1 after the untouched one, 2 after the
// saved one, 3 after the one left without saving.
TEST_F(NoteEditPageTest, LeavingAsksOnlyAfterChangesAndNeverWhileSaving)
{
    open(majorArgs(NoteEditScope::body));
    EXPECT_FALSE(page->blocksPop());
    page->leave();
    test::drainEvents();
    EXPECT_EQ(closes, 1) << "nothing changed: it simply goes";
    EXPECT_TRUE(dialogs.asked().isEmpty());

    open(majorArgs(NoteEditScope::body));
    typeIntoFirstPart(QStringLiteral("고친 도입"));
    EXPECT_TRUE(page->hasChanges());
    EXPECT_TRUE(page->blocksPop());
    // The choice is set before leave() so that it is ready when the question is asked.
    dialogs.chooseNext(QStringLiteral("stay"));
    page->leave();
    test::drainEvents();
    ASSERT_EQ(dialogs.asked().size(), 1);
    const test::AskedDialog &asked = dialogs.asked().at(0);
    EXPECT_EQ(asked.title, QStringLiteral("저장하지 않고 나갈까요?"));
    EXPECT_EQ(asked.body, QStringLiteral("고친 내용이 사라져요."));
    ASSERT_EQ(asked.rows.size(), 2);
    EXPECT_EQ(asked.rows.at(0).label, QStringLiteral("계속 고치기"));
    EXPECT_EQ(asked.rows.at(1).label, QStringLiteral("나가기"));
    EXPECT_EQ(closes, 1) << "계속 고치기 keeps the page";

    // The save gets no answer yet, which holds the page in its busy state for the next checks.
    editor()->save();
    test::drainEvents();
    ASSERT_TRUE(page->busy());
    page->leave();
    test::drainEvents();
    EXPECT_EQ(dialogs.asked().size(), 1) << "back while saving does nothing";
    EXPECT_EQ(closes, 1);

    // Number 0 is right although this is the second page: the first one closed without sending a
    // save.
    backend.saveAnswer(0).setValue(std::optional(serverStamp));
    test::drainEvents();
    EXPECT_EQ(shown, QStringList { QStringLiteral("저장했어요") });
    EXPECT_EQ(closes, 2);

    open(majorArgs(NoteEditScope::body));
    typeIntoFirstPart(QStringLiteral("또 고침"));
    dialogs.chooseNext(QStringLiteral("leave"));
    page->leave();
    test::drainEvents();
    EXPECT_EQ(closes, 3) << "나가기 leaves";
}

TEST_F(NoteEditPageTest, AnUnchangedSaveLeavesAndABlankBoxIsNeverSent)
{
    open(majorArgs(NoteEditScope::body));
    editor()->save();
    test::drainEvents();
    EXPECT_EQ(closes, 1);

    open(majorArgs(NoteEditScope::box));
    // White space and a line break alone count as blank, so the save stops at the message and the
    // close count stays at 1.
    editor()->setBoxText(QStringLiteral(" \n "));
    editor()->save();
    test::drainEvents();
    EXPECT_EQ(shown, QStringList { QStringLiteral("핵심 요약은 비울 수 없어요") });
    // Covers both pages so far: neither the unchanged body nor the blank box reached the backend.
    EXPECT_TRUE(backend.saves.isEmpty());
    EXPECT_EQ(closes, 1);

    NoteEditPageArgs noBox = majorArgs(NoteEditScope::box);
    noBox.boxMarkdown.reset();
    open(noBox);
    EXPECT_EQ(editor()->emptyNotice(), QStringLiteral("이 대주제에는 고칠 핵심 요약이 없어요"));
}

TEST_F(NoteEditPageTest, RestoreWaitsForTheOriginalAndOnlyWhereItDiffers)
{
    // `offered` says that an original exists, `can` that restoring would change something. The
    // first case differs from the opened notes just in blank lines and a doubled space, so it is
    // offered but cannot be used.
    const struct
    {
        const char *name;
        NoteOriginal original;
        bool offered;
        bool can;
    } cases[] = {
        { "equal after folding white space",
            { {}, QStringLiteral("## 1. 극한\n\n도입  글\n\n### 정의\n정의 글\n"), true, QString() }, true, false },
        { "different words", { {}, QStringLiteral("## 1. 극한\n원래 도입\n### 정의\n정의 글\n"), true, QString() },
            true, true },
        { "no original kept", {}, false, false },
    };
    for (const auto &c : cases) {
        // A fresh promise has to be in place before the page opens, because loadOriginal takes its
        // future from the promise standing there at the call, and the previous round's has already
        // been answered.
        backend.original = {};
        open(majorArgs(NoteEditScope::body));
        EXPECT_FALSE(page->restoreOffered()) << c.name;
        EXPECT_FALSE(page->canRestore()) << c.name;
        backend.original.setValue(c.original);
        test::drainEvents();
        EXPECT_EQ(page->restoreOffered(), c.offered) << c.name;
        EXPECT_EQ(page->canRestore(), c.can) << c.name;
    }

    backend.original = {};
    open(majorArgs(NoteEditScope::body));
    backend.original.setValue(cases[1].original);
    test::drainEvents();
    page->restore();
    test::drainEvents();
    ASSERT_EQ(backend.saves.size(), 1);
    EXPECT_TRUE(backend.saves.at(0).detailedMd->contains(QStringLiteral("원래 도입")));
    // Restoring goes out as an ordinary save based on the version the page was opened with.
    EXPECT_EQ(backend.saves.at(0).stamp, openedStamp);
}

TEST_F(NoteEditPageTest, AConflictRebuildsTheEditorOnTheServersVersionWithTheDraft)
{
    open(majorArgs(NoteEditScope::body));
    // A QPointer turns null when its object is destroyed, which is how the test later sees that
    // the old editor is gone.
    QPointer<NoteMajorEditorModel> first = editor();
    saveTyped();
    // A 409 makes the page fetch the newest notes, so the save is not finished until that fetch is
    // answered too.
    backend.saveAnswer(0).setException(answered(409));
    test::drainEvents();
    ASSERT_EQ(backend.fetches, 1);
    EXPECT_TRUE(page->busy()) << "the take-over is part of the save";
    backend.fetchAnswer(0).setValue(std::optional(
        LectureNotes { QStringLiteral("## 1. 극한\n서버 도입\n### 정의\n서버 정의\n"), QString(), serverStamp }));
    test::drainEvents();

    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->generation(), 1);
    EXPECT_EQ(page->base().stamp, serverStamp);
    EXPECT_TRUE(page->draftAttached());
    test::drainEvents();
    EXPECT_TRUE(first.isNull()) << "the old editor went with its fields";
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->dirty()) << "the attached draft counts as a change";
    EXPECT_TRUE(page->hasChanges()) << "leaving still asks";
    EXPECT_EQ(shown.last(),
        QStringLiteral("다른 기기에서 이미 고쳤어요 · 최신 내용을 가져왔고 고치시던 글은 아래에 붙여뒀어요"));

    // Saving at once sends the server's version with the draft, under its stamp.
    editor()->save();
    test::drainEvents();
    ASSERT_EQ(backend.saves.size(), 2);
    EXPECT_EQ(backend.saves.at(1).stamp, serverStamp);
    EXPECT_TRUE(backend.saves.at(1).detailedMd->contains(NoteConflictDraft::marker));
}

TEST_F(NoteEditPageTest, ATakeOverThatFailsKeepsTheTextAndAClosedPageHearsNothing)
{
    open(majorArgs(NoteEditScope::body));
    saveTyped();
    backend.saveAnswer(0).setException(answered(409));
    test::drainEvents();
    // These notes hold a preamble and no `##` heading, so there is no major 0 to rebuild the
    // editor on, and the take-over counts as failed although the fetch itself succeeded.
    backend.fetchAnswer(0).setValue(std::optional(LectureNotes { QStringLiteral("머리말만"), QString(), serverStamp }));
    test::drainEvents();
    EXPECT_EQ(shown.last(),
        QStringLiteral("다른 기기에서 먼저 고쳤는데, 최신 내용을 받지 못했어요. 잠시 뒤 다시 시도해 주세요"));
    EXPECT_EQ(page->generation(), 0);
    EXPECT_EQ(page->base().stamp, openedStamp);
    EXPECT_EQ(editor()->collect().parts.at(0).text, QStringLiteral("고친 도입")) << "the user's text stays";
    EXPECT_FALSE(page->busy());

    // The page goes while the newest version is on its way: nothing more is said or changed.
    editor()->save();
    test::drainEvents();
    // The second save is refused as well, which starts the second fetch; that one is still open
    // when the page is destroyed.
    backend.saveAnswer(1).setException(answered(409));
    test::drainEvents();
    page.reset();
    // Counted after the page is gone, so just a message caused by the late answer could raise it.
    const qsizetype before = shown.size();
    // Complete notes this time: a living page could have taken them over and would have said so.
    backend.fetchAnswer(1).setValue(std::optional(LectureNotes { openedNotes, QString(), serverStamp }));
    test::drainEvents();
    EXPECT_EQ(shown.size(), before);
}

TEST_F(NoteEditPageTest, AFailedSaveIsToldAndTheEditorStaysOpen)
{
    open(majorArgs(NoteEditScope::body));
    saveTyped();
    // Any answer but success or 409 would do here; a 500 takes the plain failure path, where the
    // text from the response body is shown and the edits are kept.
    backend.saveAnswer(0).setException(answered(500));
    test::drainEvents();
    EXPECT_EQ(shown, QStringList { QStringLiteral("먼저 바뀜") });
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->hasChanges());
}

} // namespace
} // namespace tavoni
