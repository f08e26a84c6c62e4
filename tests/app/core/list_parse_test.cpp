/*
 * Checks how lists from server replies are read: parseItems keeps the items its parser accepts,
 * drops those whose parser throws, and counts the drops in a ledger by site and optional scope.
 * The tests share one ledger, and the fixture empties it, counts its change signals and collects
 * the drop reports. Parsers may call parseItems themselves, and many tests are about which scope
 * such inner reads are counted under. The checks of requireListField and ListParseKey need no
 * ledger state and stand apart.
 */
#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/list_parse.h"
#include "platform/log/log.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tavoni::ApiResponseValidator;
using tavoni::FormatError;
using tavoni::ListParseDrop;
using tavoni::ListParseKey;
using tavoni::ListParseLedger;
using tavoni::ListParseSite;
using tavoni::parseItems;
using tavoni::requireListField;
using Site = ListParseSite;

// The ledger the reads of this file count into; each test starts it empty.
ListParseLedger &testLedger()
{
    // Parsers that are plain functions, such as parseSegment, have no parameter for a ledger, so
    // they reach the fixture's one through this static.
    static ListParseLedger ledger;
    return ledger;
}

QVariantList jsonList(const char *json)
{
    // Text that is not valid JSON gives an empty list rather than an error, so a slip in the test
    // data shows up as missing items.
    return QJsonDocument::fromJson(json).toVariant().toList();
}

// An item is a number; a negative number is unreadable.
qint64 parseNumber(const QVariant &item)
{
    // An item that cannot be converted becomes 0 and is accepted; only a negative value throws.
    const qint64 n = item.toLongLong();
    if (n < 0)
        throw std::invalid_argument("negative");
    return n;
}

struct Word
{
    QString text;
    double start;
};

struct Segment
{
    qint64 id;
    QList<Word> words;
};

// Either field may throw, so a word without a text, without a start or with a number as its text
// is dropped whole.
Word parseWord(const QVariant &item)
{
    const ApiResponseValidator v(item.toMap(), QStringLiteral("WordTimestamp"));
    return Word { v.requireString("word"), v.requireDouble("start") };
}

// Reads a script the way the script reader does: the words of a segment are read inside the segment's parser,
// without a scope of their own.
Segment parseSegment(const QVariant &item)
{
    const ApiResponseValidator v(item.toMap(), QStringLiteral("ScriptSegment"));
    // The id is read before the words, so a segment without an id throws first and its words are
    // neither read nor counted.
    const qint64 id = v.requireInt("id");
    return Segment { id, parseItems(testLedger(), v["words"].toList(), parseWord, Site::scriptWords).items };
}

// One lecture's script: three good words, three bad ones spread over two segments, one segment without an id.
const char *scriptWithDrops = R"([
    {"id":1,"words":[{"word":"안녕","start":0.0},{"word":"하세요"},{"start":1.0}]},
    {"id":2,"words":[{"word":"오늘은","start":2.0},{"word":7,"start":2.5}]},
    {"words":[{"word":"사라질","start":3.0}]},
    {"id":4,"words":[{"word":"끝","start":4.0}]}
])";

class ListParsing : public ::testing::Test
{
protected:
    // The reset comes before the signal is connected, so it cannot add to the change count.
    void SetUp() override
    {
        ledger().reset();
        QObject::connect(&ledger(), &ListParseLedger::changed, &m_context, [this] { ++changes; });
        testLedger().setDropSink([this](const ListParseDrop &drop) { reports.append(drop); });
    }
    void TearDown() override
    {
        // The ledger and the log outlive the test, while the sinks hold the fixture or locals of
        // the test body, so both are taken out here.
        testLedger().setDropSink({});
        tavoni::log::setSink({});
        ledger().reset();
    }

    static ListParseLedger &ledger() { return testLedger(); }
    static int countOf(Site site, std::optional<QString> scope = std::nullopt)
    {
        // A key without an entry also reads as 0. Tests that need the entry itself to be gone
        // check that the whole map is empty.
        return ledger().dropped().value(ListParseKey { site, std::move(scope) });
    }
    static void givenDrops(Site site, int dropped, std::optional<QString> scope = std::nullopt)
    {
        // parseNumber rejects -1, so every item is dropped and the count equals the length of the
        // list.
        QVariantList items(dropped, QVariant(-1));
        parseItems(testLedger(), items, parseNumber, site, std::move(scope));
    }

    // Change signals since SetUp, or since a test last put this back to 0.
    int changes = 0;
    QList<ListParseDrop> reports;

private:
    // Ends the signal connection when the fixture is destroyed; the ledger lives on into the next
    // test and would otherwise call into a dead fixture.
    QObject m_context;
};

TEST_F(ListParsing, KeepsReadableItemsInOrderAndACleanReReadClearsTheCount)
{
    const QVariantList items = jsonList("[0, 1, -1, 3, 4, -5, 6, 7, 8, 9]");

    const auto parsed = parseItems(testLedger(), items, parseNumber, Site::coreBoxes, QStringLiteral("lecture-1"));

    EXPECT_EQ(parsed.items, (QList<qint64> { 0, 1, 3, 4, 6, 7, 8, 9 }));
    EXPECT_EQ(parsed.dropped, 2);
    EXPECT_EQ(countOf(Site::coreBoxes, QStringLiteral("lecture-1")), 2);
    // Two dropped items make one signal, since the ledger is told once per read and not once per
    // item.
    EXPECT_EQ(changes, 1);

    // A read without drops at the same site and scope removes the entry instead of storing a zero,
    // and that removal counts as a change.
    parseItems(testLedger(), jsonList("[0, 1, 2]"), parseNumber, Site::coreBoxes, QStringLiteral("lecture-1"));
    EXPECT_TRUE(ledger().dropped().isEmpty());
    EXPECT_EQ(changes, 2);

    parseItems(testLedger(), jsonList("[0, 1, 2]"), parseNumber, Site::coreBoxes, QStringLiteral("lecture-1"));
    EXPECT_EQ(changes, 2) << "nothing changed, nobody is told";
}

TEST_F(ListParsing, PagedAndInnerSitesAddUpWhileOthersReplace)
{
    const struct
    {
        Site site;
        // The reads drop 1 and then 2 items: a site that adds up ends at 3, one that replaces
        // keeps only the last read's 2.
        int afterTwoReads;
    } cases[] = {
        { Site::initialSyncLectures, 3 },
        { Site::allChats, 3 },
        { Site::scriptWords, 3 },
        { Site::lectures, 2 },
        { Site::folders, 2 },
        { Site::scriptSegments, 2 },
    };
    for (const auto &c : cases) {
        ledger().reset();
        givenDrops(c.site, 1);
        givenDrops(c.site, 2);
        EXPECT_EQ(countOf(c.site), c.afterTwoReads) << tavoni::siteName(c.site).toStdString();
    }
}

TEST_F(ListParsing, WordsCountUnderTheScriptsLectureAndARereadStartsThemFromZero)
{
    const QString lecture = QStringLiteral("lecture-1");

    const auto script
        = parseItems(testLedger(), jsonList(scriptWithDrops), parseSegment, Site::scriptSegments, lecture);

    // Four segments come in and the one without an id is dropped. The first segment keeps one of
    // its three words.
    ASSERT_EQ(script.items.size(), 3);
    EXPECT_EQ(script.items[0].words.size(), 1);
    EXPECT_EQ(countOf(Site::scriptSegments, lecture), 1);
    // Two bad words in the first segment and one in the second. They land under the lecture
    // although parseSegment passes no scope, because an inner read takes the scope of the outer
    // read around it.
    EXPECT_EQ(countOf(Site::scriptWords, lecture), 3);
    // The total for an outer site includes its inner sites: 1 segment and 3 words.
    EXPECT_EQ(ledger().droppedFor(Site::scriptSegments, lecture), 4);
    EXPECT_EQ(ledger().droppedFor(Site::scriptSegments, std::nullopt), 0);

    parseItems(testLedger(), jsonList(scriptWithDrops), parseSegment, Site::scriptSegments, lecture);
    // An outer read sets the inner counts of its scope back to zero first. Word counts add up
    // within one read, so without that step this would be 6.
    EXPECT_EQ(countOf(Site::scriptWords, lecture), 3) << "the second read does not add to the first";

    // No segment or word is dropped this time, so the entries of both sites go away, the inner one
    // included.
    parseItems(testLedger(), jsonList(R"([{"id":1,"words":[{"word":"끝","start":4.0}]}])"), parseSegment,
        Site::scriptSegments, lecture);
    EXPECT_TRUE(ledger().dropped().isEmpty());
}

TEST_F(ListParsing, NestedOuterReadsRestoreTheScopeTheyFound)
{
    // A major section whose parser reads a whole script of another lecture, then a word list of its own.
    const auto parseMajor = [](const QVariant &item) {
        // The inner read brings its own scope, which applies only until it returns.
        parseItems(
            testLedger(), jsonList(scriptWithDrops), parseSegment, Site::scriptSegments, QStringLiteral("inner"));
        // Runs after the inner read and passes no scope, so it shows which scope is in force
        // again.
        givenDrops(Site::scriptWords, 1);
        // The throw comes after the word read, so the drop counted there stays even though the
        // item itself is lost.
        if (item.toInt() < 0)
            throw std::runtime_error("bad major");
        return item.toInt();
    };

    parseItems(testLedger(), jsonList("[1, -1]"), parseMajor, Site::sectionMajors, QStringLiteral("outer"));
    // Outside any outer read there is no scope to take over, so these five are counted without
    // one.
    givenDrops(Site::scriptWords, 5);

    // The script is read twice, once per item, and the second read starts its words from zero, so
    // the count is 3 and not 6.
    EXPECT_EQ(countOf(Site::scriptWords, QStringLiteral("inner")), 3);
    // One dropped word from each of the two items, the failing one included.
    EXPECT_EQ(countOf(Site::scriptWords, QStringLiteral("outer")), 2) << "back to the outer scope after the inner read";
    EXPECT_EQ(countOf(Site::scriptWords), 5) << "no outer scope once every outer read ended";
}

TEST_F(ListParsing, ClearSiteForgetsOnlyUnscopedCountsOfTheSiteAndItsInnerSites)
{
    givenDrops(Site::scriptSegments, 1);
    givenDrops(Site::scriptWords, 2);
    givenDrops(Site::scriptWords, 4, QStringLiteral("lecture-1"));
    givenDrops(Site::allChats, 3);
    // The reads above have raised the counter already; from here on it shows only what clearSite
    // does.
    changes = 0;

    ledger().clearSite(Site::scriptSegments);

    EXPECT_EQ(countOf(Site::scriptSegments), 0);
    EXPECT_EQ(countOf(Site::scriptWords), 0);
    EXPECT_EQ(countOf(Site::scriptWords, QStringLiteral("lecture-1")), 4);
    EXPECT_EQ(countOf(Site::allChats), 3);
    // Two entries go, the segments' and the unscoped words', but the signal comes once.
    EXPECT_EQ(changes, 1);

    ledger().clearSite(Site::coreBoxes);
    EXPECT_EQ(changes, 1) << "nothing removed, nobody is told";
}

TEST_F(ListParsing, DroppedByLabelSumsSharedLabelsInTheOrderOfTheirFirstCountedSite)
{
    const QString scope = QStringLiteral("s");
    givenDrops(Site::initialSyncFolders, 2, scope);
    givenDrops(Site::lectures, 1, scope);
    givenDrops(Site::initialSyncLectures, 4, scope);
    givenDrops(Site::allChats, 3, scope);
    givenDrops(Site::quizQuestions, 9, scope); // not asked for
    givenDrops(Site::chatHistory, 9, QStringLiteral("other scope"));

    // The order follows the list of sites asked for, skipping those without a count. Folders come
    // first in the list but have none, so the lecture label leads with 1 + 4, and the folder label
    // follows through its initial-sync site. The chat history count belongs to another scope,
    // which leaves 3 for the chats.
    const auto byLabel
        = ledger().droppedByLabel({ Site::folders, Site::lectures, Site::initialSyncFolders, Site::initialSyncLectures,
                                      Site::chatHistory, Site::lectureChats, Site::allChats },
            scope);

    const QList<std::pair<QString, int>> expected { { "강의", 5 }, { "폴더", 2 }, { "채팅", 3 } };
    EXPECT_EQ(byLabel, expected);
}

TEST_F(ListParsing, TheSinkHearsTheFirstReasonWithoutTheRawValue)
{
    // The second item fails on its date and the third on its missing id, so the two have different
    // reasons and only the earlier one may be reported.
    const auto parseTask = [](const QVariant &item) {
        const ApiResponseValidator v(item.toMap(), QStringLiteral("Task"));
        v.requireString("id");
        return v.requireDateTime("created_at");
    };
    const QVariantList items = jsonList(R"([
        {"id":"a","created_at":"2024-05-01T10:00:00Z"},
        {"id":"b","created_at":"2024-99-01 김철수"},
        {"created_at":"2024-05-01T10:00:00Z"}
    ])");

    parseItems(testLedger(), items, parseTask, Site::lectures, QStringLiteral("scope-1"));

    // One report covers the whole read: 2 dropped of 3.
    ASSERT_EQ(reports.size(), 1);
    const ListParseDrop &drop = reports.first();
    EXPECT_EQ(drop.site, Site::lectures);
    EXPECT_EQ(drop.scope, QStringLiteral("scope-1"));
    EXPECT_EQ(drop.dropped, 2);
    EXPECT_EQ(drop.total, 3);
    // The reason names the type and the field but leaves out the value, because the raw text may
    // hold personal data.
    EXPECT_EQ(drop.reason, QStringLiteral(R"(Task: "created_at" 날짜 파싱 실패)"));
}

TEST_F(ListParsing, OtherFailuresAreReportedByTheirTypeName)
{
    // An exception's own message may quote the data that was being read, so the report carries
    // only the type name. The last case throws an int, which shows that values outside the
    // std::exception family also drop the item instead of ending the read.
    const struct
    {
        std::function<int(const QVariant &)> parser;
        QString reason;
    } cases[] = {
        { [](const QVariant &) -> int { throw std::out_of_range("index 3 of [홍길동]"); }, "std::out_of_range" },
        { [](const QVariant &) -> int { throw FormatError("bad"); }, "tavoni::FormatError" },
        { [](const QVariant &) -> int { throw 42; }, "int" },
    };
    for (const auto &c : cases) {
        reports.clear();
        parseItems(testLedger(), jsonList("[1]"), c.parser, Site::quizQuestions);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.first().reason, c.reason);
    }
}

TEST_F(ListParsing, NothingIsReportedWithoutDropsOrWithoutASinkAndAFailingSinkIsOnlyLogged)
{
    parseItems(testLedger(), jsonList("[1, 2]"), parseNumber, Site::lectures);
    EXPECT_TRUE(reports.isEmpty());

    // Counting does not depend on a sink: with none set, the ledger still records the drop.
    testLedger().setDropSink({});
    givenDrops(Site::lectures, 1);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(countOf(Site::lectures), 1);

    QStringList logged;
    tavoni::log::setSink([&](const QString &line) { logged.append(line); });
    // The sink throws in the middle of a read. The caller must still get its items and the ledger
    // its count, with the failure showing up only as one log line.
    testLedger().setDropSink([](const ListParseDrop &) { throw std::runtime_error("disk full"); });
    const auto parsed = parseItems(testLedger(), jsonList("[1, -1]"), parseNumber, Site::folders);
    EXPECT_EQ(parsed.items, QList<qint64> { 1 });
    EXPECT_EQ(countOf(Site::folders), 1);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith("[ListParse] ")) << logged.first().toStdString();
}

TEST(RequireListField, GivesTheListOrFailsNamingTheField)
{
    const QVariant reply = QJsonDocument::fromJson(R"({"items":[1,2],"map":{"a":1},"none":null})").toVariant();
    EXPECT_EQ(requireListField(reply, "items").size(), 2);

    // The field must hold a list: a map, a null and an absent field all fail. The last two cases
    // fail one level higher, where the reply itself is not a map.
    const struct
    {
        QVariant json;
        QString field;
    } failing[] = {
        { reply, "map" },
        { reply, "none" },
        { reply, "missing" },
        { QVariantList { reply }, "items" },
        { QVariant(), "items" },
    };
    for (const auto &c : failing) {
        try {
            requireListField(c.json, c.field);
            // Reached only when nothing was thrown. Another exception type would pass the handler
            // below and fail the test as well.
            ADD_FAILURE() << c.field.toStdString() << ": no failure";
        } catch (const FormatError &e) {
            EXPECT_EQ(e.message(), "응답의 필수 목록을 읽을 수 없습니다: " + c.field);
        }
    }
}

TEST(ListParseKey, EqualByValueAndWrittenAsSiteAtScope)
{
    EXPECT_EQ((ListParseKey { Site::scriptWords, QStringLiteral("l-1") }),
        (ListParseKey { Site::scriptWords, QStringLiteral("l-1") }));
    // A scope that is present, whatever its text, makes a different key from having no scope.
    EXPECT_NE(
        (ListParseKey { Site::scriptWords, QStringLiteral("") }), (ListParseKey { Site::scriptWords, std::nullopt }));
    EXPECT_EQ((ListParseKey { Site::scriptWords, QStringLiteral("l-1") }).toString(), "scriptWords@l-1");
    EXPECT_EQ((ListParseKey { Site::allChats, std::nullopt }).toString(), "allChats");
}

} // namespace
