/*
 * Checks the pure text and route builders behind the sources footer of a unified chat answer: the
 * sentence about lectures left out, the place and time or page shown for a source, and the route a
 * source opens. Each test builds its inputs with small helpers, then walks a table of named cases
 * and compares whole strings, so a change in wording, cutting or escaping fails with the case's
 * name. The route test ends with a round trip through router::Location, which shows that the
 * escaped values come back as they were named.
 */
#include "app/views/chat/unified/unified_footer_texts.h"
#include "app/views/chat/unified/unified_source_open.h"
#include "platform/router/location.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

QString txt(const char *text)
{
    return QString::fromUtf8(text);
}

// Ids follow the position in the list (lec-0, lec-1 and so on), while titles pass through
// untouched, blanks included, because the trimming and the fallback for an empty title are what
// the cases check.
QList<ChatMissingLecture> missingTitled(std::initializer_list<const char *> titles)
{
    QList<ChatMissingLecture> missing;
    for (const char *title : titles)
        missing.append({ QStringLiteral("lec-%1").arg(missing.size()), txt(title) });
    return missing;
}

TEST(UnifiedMissingTextTest, NamesTheFirstLectureLeftOutAndCountsTheRest)
{
    // Twenty-five syllables, and twenty-five emoji of two code units each with a skin tone (four units).
    const QString hangul25 = txt("가나다라마바사아자차카타파하거너더러머버서어저처커");
    // Twenty-five of these are 100 code units and the expected cut keeps 20, or 80 units. A cut
    // that counted code units would stop after five emoji or split one in the middle.
    QString emoji25;
    for (int i = 0; i < 25; ++i)
        emoji25 += txt("👍🏽");
    QString emoji20;
    for (int i = 0; i < 20; ++i)
        emoji20 += txt("👍🏽");
    // A syllable written as three combining jamo counts as one character.
    QString jamo21;
    for (int i = 0; i < 21; ++i)
        jamo21 += txt("\u1100\u1161\u11A8");

    struct Case
    {
        const char *name;
        QList<ChatMissingLecture> missing;
        QString text;
    };
    // The number in the sentence leaves out the lecture that is named: three missing lectures read
    // as the first plus 2. A lone lecture uses a different sentence from a longer list, and the
    // ellipsis appears only when a title passes twenty characters. For the jamo case, 21 syllables
    // of three units make 63 units, so left(60) is exactly twenty whole syllables.
    const Case cases[] = {
        { "none", {}, QString() },
        { "one gets the word lecture", missingTitled({ "세포 생물학" }),
            txt("아직 준비 중인 세포 생물학 강의는 이번 답에서 빠졌어요") },
        { "one already ending in it gets nothing more", missingTitled({ " 유기화학 강의 " }),
            txt("아직 준비 중인 유기화학 강의는 이번 답에서 빠졌어요") },
        { "one without a title", missingTitled({ "  " }), txt("아직 준비 중인 제목 없는 강의는 이번 답에서 빠졌어요") },
        { "three, the first without a title", missingTitled({ "", "둘", "셋" }),
            txt("제목 없는 강의 외 2개 강의는 아직 준비 중이라 이번 답에서 빠졌어요") },
        { "two", missingTitled({ "물리", "화학" }), txt("물리 외 1개 강의는 아직 준비 중이라 이번 답에서 빠졌어요") },
        { "twenty-five syllables are cut to twenty", { { QStringLiteral("a"), hangul25 } },
            txt("아직 준비 중인 ") + hangul25.left(20) + txt("… 강의는 이번 답에서 빠졌어요") },
        { "emoji are cut whole", { { QStringLiteral("a"), emoji25 }, { QStringLiteral("b"), QString() } },
            emoji20 + txt("… 외 1개 강의는 아직 준비 중이라 이번 답에서 빠졌어요") },
        { "a syllable of jamo is one character", { { QStringLiteral("a"), jamo21 }, { QStringLiteral("b"), {} } },
            jamo21.left(60) + txt("… 외 1개 강의는 아직 준비 중이라 이번 답에서 빠졌어요") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(unifiedMissingText(c.missing), c.text) << c.name;
}

// Passing std::nullopt as the lecture id stands for a source whose lecture is gone.
ChatSource rowSourceOf(const char *kind, std::optional<QString> lectureId)
{
    ChatSource source;
    source.sourceKind = QString::fromLatin1(kind);
    source.lectureId = std::move(lectureId);
    return source;
}

TEST(UnifiedSourceRowTest, ShowsItsPlaceAndItsPageOrTime)
{
    ChatSource located = rowSourceOf("note", QStringLiteral("lec"));
    // Heading marks, the emoji and the bold marks must all be stripped, which leaves only the two
    // words expected as the place.
    located.sectionTitle = txt("## 🌱 **세포 호흡**");
    // 125 seconds is 2 * 60 + 5, hence the expected 02:05.
    located.startSeconds = 125;
    ChatSource book = rowSourceOf("book", QStringLiteral("lec"));
    book.firstPage = 12;
    // The printed label differs from firstPage on purpose: the row must show p.10, the number
    // printed in the book, and not 12.
    book.printedLabel = QStringLiteral("10");
    ChatSource gone = rowSourceOf("note", std::nullopt);
    // A start time is set, yet a dash is expected: without a lecture id the time is not shown.
    gone.startSeconds = 3;
    struct Case
    {
        const char *name;
        ChatSource source;
        QString place;
        QString trailing;
    };
    const Case cases[] = {
        { "a located note with a time", located, txt("세포 호흡"), QStringLiteral("02:05") },
        { "a note without section or time", rowSourceOf("note", QStringLiteral("lec")), txt("위치 정보 없음"),
            txt("—") },
        { "a book page", book, txt("위치 정보 없음"), QStringLiteral("p.10") },
        { "a book without a label", rowSourceOf("book", QStringLiteral("lec")), txt("위치 정보 없음"), QString() },
        { "a gone lecture", gone, txt("위치 정보 없음"), txt("—") },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(unifiedSourcePlace(c.source), c.place) << c.name;
        EXPECT_EQ(unifiedSourceTrailing(c.source), c.trailing) << c.name;
    }
}

TEST(UnifiedSourceRouteTest, OpensTheLectureAtThePageOrThePlaceWithEverythingEscaped)
{
    ChatSource book = rowSourceOf("book", QStringLiteral("book-1"));
    book.firstPage = 12;
    // This title must not turn up in the route, because a book with a page opens by page alone.
    // The pageless book below falls back to its section.
    book.sectionTitle = txt("무시됨");
    // An id with a slash, a question mark and a hash would change the path, start the query or
    // start the fragment if it were not escaped.
    ChatSource placed = rowSourceOf("note", txt("a/b?c#d"));
    placed.sectionTitle = txt("1. 세포 & 호흡?");
    placed.subtopicTitle = txt("해당#과정 = 50%");
    ChatSource subtopicOnly = rowSourceOf("note", QStringLiteral("lec"));
    subtopicOnly.subtopicTitle = txt("끝");
    ChatSource pageless = rowSourceOf("book", QStringLiteral("book-2"));
    pageless.sectionTitle = txt("머리말");
    struct Case
    {
        const char *name;
        ChatSource source;
        QString route;
    };
    const Case cases[] = {
        { "a book page", book, QStringLiteral("/detail/book-1?page=12") },
        { "a note with neither section nor subtopic", rowSourceOf("note", QStringLiteral("lec")),
            QStringLiteral("/detail/lec") },
        { "section and subtopic, escaped", placed,
            QStringLiteral("/detail/a%2Fb%3Fc%23d?section=1.%20%EC%84%B8%ED%8F%AC%20%26%20%ED%98%B8%ED%9D%A1%3F"
                           "&subtopic=%ED%95%B4%EB%8B%B9%23%EA%B3%BC%EC%A0%95%20%3D%2050%25") },
        { "a subtopic alone", subtopicOnly, QStringLiteral("/detail/lec?subtopic=%EB%81%9D") },
        { "a book without a page opens at its place", pageless,
            QStringLiteral("/detail/book-2?section=%EB%A8%B8%EB%A6%AC%EB%A7%90") },
        { "a gone lecture opens nothing", rowSourceOf("note", std::nullopt), QString() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(unifiedSourceRoute(c.source), c.route) << c.name;

    // Read back, the place is what the source named.
    const router::Location location = router::Location::parse(unifiedSourceRoute(placed));
    EXPECT_EQ(location.path(), QStringLiteral("/detail/a%2Fb%3Fc%23d"));
    EXPECT_EQ(location.queryValue(QStringLiteral("section")), placed.sectionTitle);
    EXPECT_EQ(location.queryValue(QStringLiteral("subtopic")), placed.subtopicTitle);
}

} // namespace
} // namespace tavoni
