/*
 * Checks how a list of queued edits is reduced to what is still pending for one lecture: wrong
 * notes added and removed, self-check attempts, the latest study check and its first save. Most
 * tests hand fromEdits a list built in memory, mixing edits of the lecture with edits of another
 * one and with bodies of the wrong types. The last test puts requests through an OfflineEditQueue
 * and reads them back with forLecture. List order matters for attempts and study checks, because
 * the later edit decides the value.
 */
#include "app/services/library/pending_lecture_edits.h"

#include "app/core/account_boundary.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/time/iso8601.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

// Wraps a request from the real builders, so these tests follow the builders' paths and bodies
// instead of keeping copies of them. The edit is filed under account u1.
QueuedEdit edit(const ApiEditRequest &request)
{
    return { request.method, request.path, request.body, QStringLiteral("u1"), std::nullopt };
}

// Only the path names the lecture; the bodies used here carry no lecture id. Telling an L1 write
// from an L2 write therefore rests on matching the path.
QueuedEdit studyCheck(const QString &lectureId, QJsonObject body)
{
    return { QStringLiteral("PUT"), studyCheckPath(lectureId), std::move(body), std::nullopt, std::nullopt };
}

// The body has no base_updated_at, which is what makes a study check write count as a first save.
// Without an id the key is left out, not written as null.
QJsonObject firstSave(QJsonArray indices, std::optional<QString> id)
{
    QJsonObject body { { QStringLiteral("checked_indices"), indices } };
    if (id)
        body.insert(QStringLiteral("first_save_id"), *id);
    return body;
}

TEST(PendingLectureEdits, AnEmptyQueueHoldsNothingPending)
{
    const PendingLectureEdits pending = PendingLectureEdits::fromEdits(lecture, {});
    EXPECT_TRUE(pending.wrongNoteAdds.isEmpty());
    EXPECT_TRUE(pending.wrongNoteRemoves.isEmpty());
    EXPECT_TRUE(pending.selfCheckAttempts.isEmpty());
    EXPECT_FALSE(pending.hasStudyCheck);
    EXPECT_EQ(pending.studyCheck, std::nullopt);
    EXPECT_EQ(pending.pendingFirstSave, std::nullopt);
}

TEST(PendingLectureEdits, WrongNotesAndSelfCheckAttemptsOfTheLectureOnly)
{
    // A valid create body whose index is then replaced by the text "3". Its question is Q7, so
    // accepting it would show up as an extra Q7/3 among the adds.
    QJsonObject textIndex = wrongNoteCreateRequest(lecture, 3, {}, QStringLiteral("Q7"), {}).body;
    textIndex.insert(QStringLiteral("question_index"), QStringLiteral("3"));
    // Here is_correct is the text "true" where a boolean is needed. The key k2 is used by no valid
    // attempt, so the edit has to vanish from the result entirely.
    QJsonObject notBool = selfCheckAttemptRequest(QStringLiteral("k2"), true, lecture, {}).body;
    notBool.insert(QStringLiteral("is_correct"), QStringLiteral("true"));
    // Each rejected entry differs from an accepted one in a single respect: lecture L2, a wrongly
    // typed field, or the wrong method. The quiz attempt belongs to none of the collected kinds.
    const QList<QueuedEdit> queue {
        edit(wrongNoteCreateRequest(lecture, 3, {}, QStringLiteral("Q9"), QStringLiteral("A"))),
        edit(wrongNoteDeleteRequest(lecture, 3, QStringLiteral("Q9"))),
        edit(wrongNoteDeleteRequest(lecture, 4, QStringLiteral("Q9"))),
        { QStringLiteral("POST"), QStringLiteral("/api/v1/wrong-notes"), textIndex, std::nullopt, std::nullopt },
        edit(wrongNoteCreateRequest(QStringLiteral("L2"), 5, {}, QStringLiteral("Q9"), QStringLiteral("A"))),
        edit(wrongNoteDeleteRequest(QStringLiteral("L2"), 6, QStringLiteral("Q9"))),
        edit(quizAttemptRequest(true, 1, QStringLiteral("Q9"), QStringLiteral("A"))),
        edit(selfCheckAttemptRequest(QStringLiteral("k1"), false, lecture, QStringLiteral("처음"))),
        edit(selfCheckAttemptRequest(QStringLiteral("k1"), true, lecture, QStringLiteral("다시"))),
        { QStringLiteral("PUT"), selfCheckAttemptRequest(QStringLiteral("k2"), true, lecture, {}).path, notBool,
            std::nullopt, std::nullopt },
        edit(selfCheckAttemptRequest(QStringLiteral("k3"), true, QStringLiteral("L2"), QStringLiteral("A"))),
        // A deletion's path under the wrong method says nothing.
        { QStringLiteral("POST"), wrongNoteDeletePath(lecture, 8, QStringLiteral("Q9")), {}, std::nullopt,
            std::nullopt },
    };

    const PendingLectureEdits pending = PendingLectureEdits::fromEdits(lecture, queue);
    // Entries are keyed as question/index. Q9/3 is expected in both sets, because a later removal
    // does not cancel the earlier add.
    EXPECT_EQ(pending.wrongNoteAdds, QSet<QString> { QStringLiteral("Q9/3") });
    EXPECT_EQ(pending.wrongNoteRemoves, (QSet<QString> { QStringLiteral("Q9/3"), QStringLiteral("Q9/4") }));
    // Two attempts share k1, first wrong with "처음", then right with "다시"; one entry remains and
    // holds the later answer. The assertion stops the test before the lookup if the keys differ.
    ASSERT_EQ(pending.selfCheckAttempts.keys(), QStringList { QStringLiteral("k1") });
    EXPECT_EQ(pending.selfCheckAttempts.value(QStringLiteral("k1")),
        (SelfCheckAttempt { QStringLiteral("k1"), true, QStringLiteral("다시"), std::nullopt }));
    EXPECT_FALSE(pending.hasStudyCheck);
}

TEST(PendingLectureEdits, TheLatestStudyCheckWriteAndItsFirstSave)
{
    const QString base = QStringLiteral("2026-03-02T09:00:00+09:00");
    // This body has both a first-save id and a base time. The base time wins, so the id must not
    // surface as a pending first save.
    QJsonObject withBase = firstSave({ 4 }, QStringLiteral("ignored"));
    withBase.insert(QStringLiteral("base_updated_at"), base);
    const struct
    {
        const char *what;
        QList<QueuedEdit> queue;
        std::optional<PendingStudyCheck> value;
        // The outer optional says whether a first save is pending, the inner one whether its id is
        // known. PendingFirstSave { std::nullopt } and a plain std::nullopt are thus different
        // answers.
        std::optional<PendingFirstSave> firstSave;
    } cases[] = {
        { "two first saves: the later id",
            { studyCheck(lecture, firstSave({ 1 }, QStringLiteral("f1"))),
                studyCheck(lecture, firstSave({ 1, 2 }, QStringLiteral("f2"))) },
            PendingStudyCheck { { 1, 2 }, std::nullopt }, PendingFirstSave { QStringLiteral("f2") } },
        { "one first save without an id: present without one",
            { studyCheck(lecture, firstSave({ 1 }, std::nullopt)),
                studyCheck(lecture, firstSave({ 2 }, QStringLiteral("f2"))) },
            PendingStudyCheck { { 2 }, std::nullopt }, PendingFirstSave { std::nullopt } },
        { "a write with a base time is no first save", { studyCheck(lecture, withBase) },
            PendingStudyCheck { { 4 }, time::parseIso(base) }, std::nullopt },
        { "the later write's indices are not all integers: no value",
            { studyCheck(lecture, withBase),
                studyCheck(lecture,
                    QJsonObject { { QStringLiteral("checked_indices"), QJsonArray { 1, 1.5 } },
                        { QStringLiteral("base_updated_at"), base } }) },
            std::nullopt, std::nullopt },
        { "absent indices read as none checked; 2.0 is an integer",
            { studyCheck(lecture, QJsonObject { { QStringLiteral("base_updated_at"), base } }),
                studyCheck(lecture,
                    QJsonObject { { QStringLiteral("checked_indices"), QJsonArray { 2.0 } },
                        { QStringLiteral("base_updated_at"), base } }) },
            PendingStudyCheck { { 2 }, time::parseIso(base) }, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QueuedEdit> queue = c.queue;
        // The L2 write is itself a first save. If it leaked in, the cases that expect no first
        // save would report one.
        queue.prepend(studyCheck(QStringLiteral("L2"), firstSave({ 9 }, QStringLiteral("other"))));
        const PendingLectureEdits pending = PendingLectureEdits::fromEdits(lecture, queue);
        // Holds even where the value is empty: a later write with indices 1 and 1.5 is still a
        // pending write, and the earlier { 4 } is not used in its place.
        EXPECT_TRUE(pending.hasStudyCheck);
        EXPECT_EQ(pending.studyCheck, c.value);
        EXPECT_EQ(pending.pendingFirstSave, c.firstSave);
    }
}

TEST(PendingLectureEdits, ForLectureReadsTheQueueOfEveryAccount)
{
    prefs::MemoryPreferences preferences;
    EditWriteGate gate;
    // Reports offline throughout and drops the callback, so the queue never learns of a connection
    // from it.
    struct : QueueConnectivity
    {
        bool isOffline() override { return true; }
        void watchChanges(std::function<void()>) override { }
    } offline;
    // Built from the three objects above, which are declared first and so outlive it.
    OfflineEditQueue queue({ preferences, gate, offline, {} });
    test::await(queue.enqueueRequest(
        wrongNoteDeleteRequest(lecture, 3, QStringLiteral("Q9")), 0, QStringLiteral("u1"), std::nullopt));
    test::await(queue.enqueueRequest(
        wrongNoteDeleteRequest(lecture, 5, QStringLiteral("Q9")), 0, QStringLiteral("u2"), std::nullopt));

    const PendingLectureEdits pending = test::await(PendingLectureEdits::forLecture(lecture, queue));
    // Index 3 was queued for u1 and index 5 for u2. Finding both shows that reading does not
    // filter by account.
    EXPECT_EQ(pending.wrongNoteRemoves, (QSet<QString> { QStringLiteral("Q9/3"), QStringLiteral("Q9/5") }));
}

} // namespace
} // namespace tavoni
