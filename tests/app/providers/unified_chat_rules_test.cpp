/*
 * Checks the functions that turn chat rows and their sources into what a chat shows: scope labels,
 * divider rows, sources grouped by lecture, a headline, and the question behind a reply. They are
 * called directly on small hand-built values, so no container, signal or event loop takes part.
 */
#include "app/providers/chat/unified_chat_rules.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Leaves the role at its default, which the rules take as that of a question; reply() has to set
// its own.
ChatMessage scopedQuestion(std::optional<ChatScope> scope)
{
    ChatMessage row;
    row.content = QStringLiteral("질문");
    row.scope = std::move(scope);
    return row;
}

ChatMessage reply()
{
    ChatMessage row;
    row.role = QStringLiteral("assistant");
    row.content = QStringLiteral("답");
    return row;
}

ChatSource source(qint64 rank, std::optional<QString> lecture, std::optional<QString> title = std::nullopt)
{
    ChatSource s;
    s.rank = rank;
    s.lectureId = std::move(lecture);
    s.lectureTitle = std::move(title);
    return s;
}

TEST(UnifiedChatRulesTest, scopeLabelsPreferTheFolderListThenTheScopesOwnName)
{
    // f2 is listed with an empty name and f9 is not listed, so both fall back to the name kept in
    // the scope.
    const QHash<QString, QString> folders { { "f1", "생물" }, { "f2", "" } };
    const struct
    {
        const char *name;
        ChatScope scope;
        QString label;
    } cases[] = {
        { "all", ChatScope::all(), "전체 강의" },
        { "a listed folder", ChatScope::folder("f1", "옛 이름"), "생물" },
        { "a folder listed without a name", ChatScope::folder("f2", "옛 이름"), "옛 이름" },
        { "a folder no longer listed", ChatScope::folder("f9", "옛 이름"), "옛 이름" },
        { "a folder without name", ChatScope::folder("f9"), "폴더" },
        { "no folder at all", ChatScope::folder(std::nullopt), "삭제된 폴더" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(unifiedScopeLabel(c.scope, folders), c.label) << c.name;
}

TEST(UnifiedChatRulesTest, aDividerGoesWhereTheScopeOfTheQuestionsChanges)
{
    const QList<ChatMessage> rows { scopedQuestion(ChatScope::all()), reply(),
        scopedQuestion(ChatScope::folder("A", "가")), reply(), scopedQuestion(std::nullopt), reply(),
        scopedQuestion(ChatScope::folder("A", "다른 이름")), reply(), scopedQuestion(ChatScope::all()), reply() };
    // Questions sit at the even rows with the scopes all, A, none, A, all. Row 2 changes to A; row
    // 4 has no scope and neither breaks nor resets the comparison; row 6 is A under another name,
    // so the id decides; row 8 changes back to all. Row 0 has no question before it.
    EXPECT_EQ(unifiedScopeBreaks(rows), (QSet<int> { 2, 8 }));
    EXPECT_TRUE(unifiedScopeBreaks({}).isEmpty());
}

TEST(UnifiedChatRulesTest, sourcesAreGroupedByLectureInRankOrderUnderAHeadline)
{
    const QList<ChatSource> sources { source(3, "L2", ""), source(1, "L1", "세포"), source(2, std::nullopt),
        source(4, "L1", "세포") };
    const QList<UnifiedSourceGroup> groups = groupUnifiedSources(sources);
    ASSERT_EQ(groups.size(), 3);
    // The last field holds indices into the input, not ranks: ranks 1 and 4 of L1 stand at 1 and
    // 3.
    EXPECT_EQ(groups.at(0), (UnifiedSourceGroup { "L1", "세포", { sources.at(1), sources.at(3) }, { 1, 3 } }));
    EXPECT_EQ(groups.at(1), (UnifiedSourceGroup { std::nullopt, "삭제된 강의", { sources.at(2) }, { 2 } }));
    EXPECT_EQ(groups.at(2), (UnifiedSourceGroup { "L2", "제목 없는 강의", { sources.at(0) }, { 0 } }));

    // Equal sources are two places the answer names; each keeps its own.
    const QList<ChatSource> twice { source(1, "L1", "세포"), source(1, "L1", "세포") };
    EXPECT_EQ(groupUnifiedSources(twice).at(0).positions, (QList<qsizetype> { 0, 1 }));

    // Lectures L2, L1 and none count as three. The fourth source is L1 again, so only the places
    // rise, from 3 to 4.
    EXPECT_EQ(unifiedSeenHeadline(sources.mid(0, 3)), QStringLiteral("3개 강의의 3곳을 보고 답했어요"));
    EXPECT_EQ(unifiedSeenHeadline(sources), QStringLiteral("3개 강의의 4곳을 보고 답했어요"));
    EXPECT_EQ(unifiedSeenHeadline({}), std::nullopt);
}

TEST(UnifiedChatRulesTest, theQuestionBeforeARowAndTheFolderOfASidebarView)
{
    ChatMessage first = scopedQuestion(std::nullopt);
    first.content = QStringLiteral("첫 질문");
    const QList<ChatMessage> rows { reply(), first, reply(), reply() };
    // From row 3 the search passes the reply at 2 and finds the question at 1. From row 1 it does
    // not count that row itself. An index past the end starts at the last row.
    EXPECT_EQ(questionTextBefore(rows, 3), QStringLiteral("첫 질문"));
    EXPECT_EQ(questionTextBefore(rows, 1), std::nullopt);
    EXPECT_EQ(questionTextBefore(rows, 99), QStringLiteral("첫 질문"));

    for (const char *view : { "all", "recent", "trash" })
        EXPECT_EQ(folderIdOfSidebarView(view), std::nullopt) << view;
    EXPECT_EQ(folderIdOfSidebarView("f-7"), QStringLiteral("f-7"));
}

} // namespace
} // namespace tavoni
