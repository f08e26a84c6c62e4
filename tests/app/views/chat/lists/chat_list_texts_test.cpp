/*
 * Checks the pure functions that turn a conversation into the titles, scope labels and route shown
 * in the chat lists. They need no window or container, so each test builds a conversation and
 * compares the result.
 */
#include "app/views/chat/lists/chat_list_texts.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

ChatConversation lectureChat(QStringList lectureIds, QStringList lectureTitles)
{
    ChatConversation conversation;
    conversation.id = QStringLiteral("c1");
    conversation.lectureIds = std::move(lectureIds);
    conversation.lectureTitles = std::move(lectureTitles);
    return conversation;
}

TEST(ChatListTexts, EmptyTitlesHaveTheirStandIns)
{
    ChatConversation untitled;
    EXPECT_EQ(chatRowTitle(untitled), u"제목 없는 채팅");
    EXPECT_EQ(chatSheetTitle(untitled), u"채팅");
    untitled.title = QStringLiteral("세포 질문");
    EXPECT_EQ(chatRowTitle(untitled), u"세포 질문");
    EXPECT_EQ(chatSheetTitle(untitled), u"세포 질문");
}

TEST(ChatListTexts, ALectureChatIsNamedAfterItsLectureAsBestKnown)
{
    // L2 is known but has an empty title, which must count as no title at all.
    const QHash<QString, QString> known
        = { { QStringLiteral("L1"), QStringLiteral("목록의 제목") }, { QStringLiteral("L2"), QString() } };
    struct Case
    {
        const char *what;
        ChatConversation conversation;
        const char *title;
    };
    const Case cases[] = {
        { "listed", lectureChat({ "L1" }, { "서버의 제목" }), "목록의 제목" },
        { "listed untitled", lectureChat({ "L2" }, { "서버의 제목" }), "서버의 제목" },
        { "not listed", lectureChat({ "L9" }, { "서버의 제목" }), "서버의 제목" },
        { "no title anywhere", lectureChat({ "L9" }, { "" }), "제목 없는 강의" },
        { "no lecture", lectureChat({}, {}), "삭제된 강의" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(allChatsLectureTitle(c.conversation, known), QString::fromUtf8(c.title)) << c.what;
}

TEST(ChatListTexts, AUnifiedChatWithoutAScopeReadsAsAGoneFolder)
{
    ChatConversation unified;
    unified.kind = QStringLiteral("unified");
    EXPECT_EQ(allChatsScopeLabel(unified, {}), u"삭제된 폴더");
    // The name in the folder map wins over the older one kept in the scope.
    unified.scope = ChatScope::folder(QStringLiteral("f1"), QStringLiteral("옛 이름"));
    EXPECT_EQ(allChatsScopeLabel(unified, { { QStringLiteral("f1"), QStringLiteral("생물") } }), u"생물");
    unified.scope = ChatScope::all();
    EXPECT_EQ(allChatsScopeLabel(unified, {}), u"전체 강의");
}

TEST(ChatListTexts, AChatOpensOnItsOwnLectureWhateverItsIds)
{
    // Reserved characters in an id are percent-encoded, so the / and ? in a/b?x cannot split the
    // path or start the query, and the & and # in the chat id cannot end its value.
    EXPECT_EQ(lectureChatLocation(QStringLiteral("L1"), QStringLiteral("c-1")), u"/detail/L1?chat=c-1");
    EXPECT_EQ(lectureChatLocation(QStringLiteral("a/b?x"), QStringLiteral("c&d=e#f")),
        u"/detail/a%2Fb%3Fx?chat=c%26d%3De%23f");
}

} // namespace
} // namespace tavoni
