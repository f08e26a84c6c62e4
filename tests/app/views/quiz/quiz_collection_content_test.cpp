/*
 * Checks how the quiz collection of one lecture is put together from its sets, its self-check
 * items and the items of its AI sets. Each test fills a QuizState, hands it to
 * QuizCollectionContent::of together with the two item lists, and reads the finished value: body,
 * counts, rows, subtitles and the queues its controls start. Sets and questions come in separately
 * and meet through the set's id, which the items carry as their sessionKey.
 */
#include "app/providers/quiz/quiz_state.h"
#include "app/views/quiz/quiz_collection_content.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tavoni::test {
namespace {

const QString lecture = QStringLiteral("L1");

/// A question answered right (true), wrong (false) or never (none).
QuizSolveItem item(const QString &setKey, qint64 index, std::optional<bool> correct)
{
    // The key decides the source, so a self-check item needs no argument of its own. Key and index
    // also make up the question text, which keeps items of different sets apart when lists are
    // compared.
    QuizSolveItem made;
    made.source = setKey == selfCheckSessionKey ? QuizSolveSource::selfCheck : QuizSolveSource::aiSet;
    made.sessionKey = setKey;
    made.index = index;
    made.question.question = setKey + QString::number(index);
    made.question.lastCorrect = correct;
    return made;
}

/// `right` right, `wrong` wrong and `open` unanswered items of one set, in that order.
QList<QuizSolveItem> items(const QString &setKey, int right, int wrong, int open)
{
    // The index runs on through the three groups: items("old", 3, 2, 5) makes 0 to 2 right, 3 and
    // 4 wrong, and 5 to 9 unanswered.
    QList<QuizSolveItem> made;
    for (int i = 0; i < right + wrong + open; ++i)
        made.append(item(setKey, i,
            i < right               ? std::optional(true)
                : i < right + wrong ? std::optional(false)
                                    : std::nullopt));
    return made;
}

// createdMillis decides where a ready set stands among the rows; lectureId is for a set that must
// not show up in the lecture under test.
QuizSession set(
    const QString &id, const QString &status, std::int64_t createdMillis, const QString &lectureId = lecture)
{
    QuizSession made;
    made.id = id;
    made.lectureId = lectureId;
    made.title = QStringLiteral("세트 ") + id;
    made.status = status;
    made.createdAt = time::Instant::fromMillis(createdMillis);
    return made;
}

QStringList rowKeys(const QuizCollectionContent &content)
{
    QStringList keys;
    for (const QuizSourceRow &row : content.rows)
        keys.append(row.key);
    return keys;
}

TEST(QuizCollectionContentTest, ChoosesEmptyErrorOrListFromSetsSelfChecksAndTheLoadError)
{
    // The cases fix which input wins. A set being generated is enough for the list by itself, but
    // not against a load error: there the list needs items that are already at hand.
    const struct
    {
        const char *name;
        QList<QuizSession> sets;
        QList<QuizSolveItem> selfCheck;
        QList<QuizSolveItem> aiSets;
        bool loadError;
        QuizCollectionBody body;
    } cases[] = {
        { "nothing", {}, {}, {}, false, QuizCollectionBody::empty },
        { "a set of another lecture only", { set("x", "ready", 1, "L2") }, {}, {}, false, QuizCollectionBody::empty },
        { "load error and nothing", {}, {}, {}, true, QuizCollectionBody::error },
        { "load error and a set being generated", { set("g", "generating", 1) }, {}, {}, true,
            QuizCollectionBody::error },
        { "load error and local items", { set("a", "ready", 1) }, {}, items("a", 1, 0, 1), true,
            QuizCollectionBody::list },
        { "only a set being generated", { set("g", "generating", 1) }, {}, {}, false, QuizCollectionBody::list },
        { "only self-checks", {}, items(selfCheckSessionKey, 0, 0, 2), {}, false, QuizCollectionBody::list },
    };
    for (const auto &c : cases) {
        QuizState state;
        state.sessions = c.sets;
        // Errors are kept per lecture, so this one goes in under the id the content is built for.
        if (c.loadError)
            state.loadErrorByLecture.insert(lecture, QStringLiteral("불러오지 못했어요"));
        const QuizCollectionContent content = QuizCollectionContent::of(lecture, state, c.selfCheck, c.aiSets);
        EXPECT_EQ(content.body, c.body) << c.name;
        // The load error replaces the count in each of these bodies, the list included.
        EXPECT_EQ(content.wrongSubtitle(), c.loadError ? "목록 확인 필요" : "0문제") << c.name;
    }
}

TEST(QuizCollectionContentTest, CountsAndProgressLabelsCountOnlyRightAnswersOverTheItems)
{
    QuizState state;
    // The set being generated is newer than "done" (5'000 against 3'000) and must still come after
    // it, which sorting by time alone would get wrong.
    state.sessions = { set("old", "ready", 1'000), set("gen", "generating", 5'000), set("new", "ready", 9'000),
        set("done", "ready", 3'000) };
    const QList<QuizSolveItem> aiSets = items("old", 3, 2, 5) + items("new", 0, 0, 4) + items("done", 0, 2, 0);
    const QList<QuizSolveItem> selfCheck = items(selfCheckSessionKey, 1, 0, 1);

    const QuizCollectionContent content = QuizCollectionContent::of(lecture, state, selfCheck, aiSets);

    // Right answers are 3 + 1, wrong ones 2 + 2 and unanswered ones 5 + 4 + 1.
    EXPECT_EQ(content.counts, (QuizItemCounts { 4, 4, 10 }));
    EXPECT_EQ(content.all, selfCheck + aiSets);
    EXPECT_EQ(rowKeys(content), (QStringList { selfCheckSessionKey, "new", "done", "old", "gen" }))
        << "self-check, ready sets newest first, then those being generated";
    QStringList progress;
    for (const QuizSourceRow &row : content.rows)
        progress.append(row.progress);
    // "new" has no answers and reads as unsolved, while "done" with its two wrong answers reads
    // 0/2. A set being generated has no label at all.
    EXPECT_EQ(progress, (QStringList { "1/2", "안 풂", "0/2", "3/10", "" }));
    EXPECT_EQ(content.rows[0].subtitle, "2문제 · 강의 처리 때 준비됨");
    EXPECT_TRUE(content.rows[3].subtitle.startsWith("10문제 · ")) << content.rows[3].subtitle.toStdString();
    EXPECT_EQ(content.unansweredSubtitle(), "10문제 이어서");
    EXPECT_EQ(content.wrongSubtitle(), "4문제");
}

TEST(QuizCollectionContentTest, NothingLeftUnansweredReadsAllDone)
{
    QuizState state;
    state.sessions = { set("a", "ready", 1) };
    // Two right and one wrong: a wrong answer counts as answered, so nothing is left to continue.
    const QuizCollectionContent content = QuizCollectionContent::of(lecture, state, {}, items("a", 2, 1, 0));
    EXPECT_EQ(content.unansweredSubtitle(), "다 풀었어요");
    EXPECT_TRUE(content.unansweredQueue().items.isEmpty());
}

TEST(QuizCollectionContentTest, EachControlStartsItsOwnQueue)
{
    QuizState state;
    state.sessions = { set("a", "ready", 2), set("b", "ready", 1), set("g", "generating", 3) };
    const QList<QuizSolveItem> selfCheck = items(selfCheckSessionKey, 0, 1, 1);
    const QList<QuizSolveItem> aiSets = items("a", 1, 1, 1) + items("b", 0, 0, 2);
    const QuizCollectionContent content = QuizCollectionContent::of(lecture, state, selfCheck, aiSets);
    // By index: 0 wrong and 1 unanswered from the self-check, 2 right, 3 wrong and 4 unanswered
    // from "a", 5 and 6 unanswered from "b". The filtered queues keep this order.
    const QList<QuizSolveItem> all = selfCheck + aiSets;

    const QuizQueueStart unanswered = content.unansweredQueue();
    EXPECT_EQ(unanswered.items, (QList<QuizSolveItem> { all[1], all[4], all[5], all[6] }));
    EXPECT_EQ(unanswered.title, "안 푼 문제");
    EXPECT_EQ(unanswered.kind, QuizQueueKind::unanswered);

    const QuizQueueStart wrong = content.wrongQueue();
    EXPECT_EQ(wrong.items, (QList<QuizSolveItem> { all[0], all[3] }));
    EXPECT_EQ(wrong.title, "틀린 것 다시");
    EXPECT_EQ(wrong.kind, QuizQueueKind::wrong);

    const std::optional<QuizQueueStart> setB = content.sourceQueue("b");
    ASSERT_TRUE(setB);
    EXPECT_EQ(setB->items, items("b", 0, 0, 2));
    EXPECT_EQ(setB->title, "세트 b");
    EXPECT_EQ(setB->kind, QuizQueueKind::bySource);
    const std::optional<QuizQueueStart> self = content.sourceQueue(selfCheckSessionKey);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->items, selfCheck);
    EXPECT_EQ(self->title, "스스로 점검");
    EXPECT_FALSE(content.sourceQueue("g")) << "a set being generated starts nothing";

    // Seven items have 5040 orders, so eight fair shuffles that all agree are practically
    // impossible. Comparing a single shuffle with the original order would fail now and then by
    // chance.
    QSet<QString> orders;
    for (int i = 0; i < 8; ++i) {
        const QuizQueueStart shuffled = content.shuffledQueue();
        EXPECT_EQ(shuffled.title, "전체 섞어 풀기");
        EXPECT_EQ(shuffled.kind, QuizQueueKind::all);
        // With both ends given, a queue of another length fails too, so no item may be lost or
        // doubled.
        EXPECT_TRUE(std::is_permutation(shuffled.items.begin(), shuffled.items.end(), all.begin(), all.end()));
        QString order;
        for (const QuizSolveItem &it : shuffled.items)
            order += it.itemKey() + u',';
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 1) << "each tap shuffles afresh";
}

} // namespace
} // namespace tavoni::test
