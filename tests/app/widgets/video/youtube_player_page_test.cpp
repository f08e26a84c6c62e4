/*
 * Checks the parts of the YouTube player that need no window: the slot's size, the gate that holds
 * back early position reports, the HTML document, the decoding of page messages, the command
 * scripts and the navigation guard. Most tests run a table of inputs through a function and print
 * the failing input. The gate and the guard carry state from call to call, so in their tests the
 * order of the lines is part of what is checked. A start time goes two ways: the document gets it
 * as a whole second, the gate keeps its fraction.
 */
#include "app/widgets/video/player_page_guard.h"
#include "app/widgets/video/player_web_view.h"
#include "app/widgets/video/youtube_player_page.h"
#include "app/widgets/video/youtube_start_gate.h"
#include "app/widgets/youtube_slot_policy.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tavoni {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const QUrl origin(QStringLiteral("http://127.0.0.1:8787"));
const QUrl apiScript(QStringLiteral("http://127.0.0.1:8787/video-player/api.js"));

// At a width of 320, sixteen by nine would give 180, so the floor of 200 applies, while 800 gives
// 450. The third row is the width at which the ratio itself yields 200, where both rules meet.
TEST(YoutubeSlot, TheSlotIsSixteenByNineButNeverLowerThan200)
{
    const struct
    {
        double width;
        QSizeF size;
    } cases[] = {
        { 320, { 320, 200 } },
        { 800, { 800, 450 } },
        { 200.0 * 16 / 9, { 200.0 * 16 / 9, 200 } },
        { 1280, { 1280, 720 } },
    };
    // QSizeF compares approximately, so the rounding in 200.0 * 16 / 9 cannot fail that row.
    for (const auto &c : cases)
        EXPECT_EQ(youtubeViewport(c.width), c.size) << c.width;
}

TEST(YoutubeStartGate, AStartPastOneAndAHalfSecondsHoldsReportsBackUntilTheVideoGetsThere)
{
    // With a start of 10.7 the lowest report let through is 9.2: 9.0 is 1.7 seconds short and
    // refused, 9.5 is 1.2 short and opens the gate.
    YoutubeStartGate gate(10.7);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_FALSE(gate.accept(0)) << "the page's own first report";
    EXPECT_FALSE(gate.accept(9.0));
    EXPECT_FALSE(gate.isOpen());
    EXPECT_TRUE(gate.accept(9.5));
    EXPECT_TRUE(gate.isOpen());
    // Both values lie far outside the tolerance around 10.7, so they pass only because the gate
    // remembers that it opened.
    EXPECT_TRUE(gate.accept(0)) << "once open, every report counts";
    EXPECT_TRUE(gate.accept(300));
}

TEST(YoutubeStartGate, TheToleranceIsOneAndAHalfSecondsEitherSideIncluded)
{
    // The edge rows use 10.5, 12.0 and 9.0 because binary floating point holds them exactly: the
    // distance is 1.5 with no rounding, so they really test that the limit is included. The last
    // two rows show the other limit: a start of 1.5 opens the gate at once and lets 40 through, a
    // start of 1.6 does not.
    const struct
    {
        double start;
        double firstReport;
        bool accepted;
    } cases[] = {
        { 10.7, 12.5, false }, // ahead of the start by more than the tolerance
        { 10.5, 12.0, true }, // exactly the tolerance ahead
        { 10.5, 9.0, true }, // exactly the tolerance behind
        { 10.5, 8.75, false },
        { 0.9, 0, true }, // a start this early opens the gate at once
        { 1.5, 40, true },
        { 1.6, 40, false },
    };
    for (const auto &c : cases) {
        // Each row needs a gate of its own, since an accepted report would leave it open for the
        // next.
        YoutubeStartGate gate(c.start);
        EXPECT_EQ(gate.accept(c.firstReport), c.accepted) << c.start << " " << c.firstReport;
    }
    // Without open(), this gate would refuse 0 just as the one in the test above does. After a
    // seek the video may be anywhere, so nearness to the original start no longer means anything.
    YoutubeStartGate seeked(10.7);
    seeked.open();
    EXPECT_TRUE(seeked.accept(0)) << "a seek lets every report through";
}

TEST(YoutubeStartGate, OnlyAFinitePositiveStartIsKept)
{
    // NaN needs its own row because each ordered comparison with it is false, so a check written
    // as "start <= 0" would let it through. Positive infinity passes such a check as well.
    for (const double start : { -3.0, 0.0, nan, inf, -inf })
        EXPECT_EQ(youtubePlayerStart(start), 0) << start;
    // The fraction survives here, because the gate measures its tolerance from the exact start.
    EXPECT_EQ(youtubePlayerStart(10.7), 10.7);
}

// The player parameters the page hands the service, read back from the page.
QJsonObject playerVarsOf(const QString &page)
{
    // The pattern needs the whole playerVars object on one line, closed by a brace, a comma and a
    // line break. A document that spreads the object over several lines no longer matches, even if
    // its script means the same.
    static const QRegularExpression vars(QStringLiteral("playerVars: (\\{[^\\n]*\\}),\\n"));
    const QRegularExpressionMatch match = vars.match(page);
    // ASSERT_TRUE cannot be used in a function that returns a value. Without a match the result is
    // an empty object, in which "start" is missing too, so this recorded failure is what keeps the
    // rows that expect no start from passing unnoticed.
    EXPECT_TRUE(match.hasMatch()) << page.toStdString();
    return QJsonDocument::fromJson(match.captured(1).toUtf8()).object();
}

TEST(YoutubePlayerPage, ThePlayerStartsAtTheWholeSecondOnlyFromOneSecondOn)
{
    // The fraction is cut, not rounded: 10.7 becomes 10. That is 0.7 short of the real start and
    // so within the gate's tolerance, which lets a player that begins at 10 open the gate with its
    // first report. For 0.9 the whole second would be 0, and the parameter is left out.
    const struct
    {
        double start;
        std::optional<int> parameter;
    } cases[] = {
        { 0, std::nullopt },
        { 0.9, std::nullopt },
        { 1.0, 1 },
        { 1.2, 1 },
        { 10.7, 10 },
        { -3, std::nullopt },
        { nan, std::nullopt },
        { inf, std::nullopt },
    };
    for (const auto &c : cases) {
        const QJsonObject vars
            = playerVarsOf(buildDesktopYoutubeDocument(QStringLiteral("dQw4w9WgXcQ"), c.start, origin, apiScript));
        // The default of -1 appears in no row, so a start written as a string instead of a number
        // fails here.
        if (c.parameter)
            EXPECT_EQ(vars.value(QStringLiteral("start")).toDouble(-1), *c.parameter) << c.start;
        else
            EXPECT_FALSE(vars.contains(QStringLiteral("start"))) << c.start;
    }
}

TEST(YoutubePlayerPage, ThePageNamesTheVideoItsOriginAndTheScriptItLoads)
{
    // The origin is given a port, a path and a query on purpose: the page must keep the port and
    // drop the other two, as the expected origin below shows.
    const QString page = buildDesktopYoutubeDocument(
        QStringLiteral("a-b_C9d0E1f"), 0, QUrl(QStringLiteral("https://player.example:8443/ignored?x=1")), apiScript);
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    for (const char *part : { "<html lang=\"ko\">", "<meta charset=\"utf-8\">",
             "<meta name=\"referrer\" content=\"strict-origin-when-cross-origin\">",
             "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">", "<div id=\"player\"></div>",
             "videoId: \"a-b_C9d0E1f\",", "<script src=\"http://127.0.0.1:8787/video-player/api.js\"></script>" })
        EXPECT_TRUE(page.contains(QLatin1String(part))) << part;
    // Inline scripts run as the parser reaches them, so the order in the text decides what exists
    // when each one runs. The player's element has to come before the script that uses it.
    EXPECT_LT(page.indexOf(QLatin1String("<div id=\"player\">")), page.indexOf(QLatin1String("window.tavoniSeek")));
    EXPECT_LT(page.indexOf(QLatin1String("window.tavoniSeek")), page.indexOf(QLatin1String("<script src=")))
        << "the player API script comes after the page script that receives its call";

    // Comparing the whole object also catches a parameter too many. The start is 0 here, so no
    // "start" key may appear.
    const QJsonObject vars = playerVarsOf(page);
    EXPECT_EQ(vars,
        QJsonObject({ { QStringLiteral("origin"), QStringLiteral("https://player.example:8443") },
            { QStringLiteral("hl"), QStringLiteral("ko") }, { QStringLiteral("cc_lang_pref"), QStringLiteral("ko") },
            { QStringLiteral("playsinline"), 1 }, { QStringLiteral("rel"), 0 } }));
}

TEST(YoutubePlayerPage, AnythingButAnIdIsRefusedBeforeItReachesThePagesScript)
{
    // A length check alone would not do: the text with alert(1) and the last one both have eleven
    // characters, like a real id, but contain characters that would end the string in the script.
    // The second and third are one character too short and one too long.
    for (const char *videoId : { "", "dQw4w9WgXc", "dQw4w9WgXcQQ", "\"};alert(1)", "</script>x", "dQw4w9WgXc\"" }) {
        try {
            buildDesktopYoutubeDocument(QString::fromUtf8(videoId), 0, origin, apiScript);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here, and the test framework reports it as a failure.
            ADD_FAILURE() << "accepted " << videoId;
        } catch (const std::invalid_argument &error) {
            EXPECT_NE(std::string(error.what()).find("videoId"), std::string::npos) << error.what();
        }
    }
}

TEST(YoutubePlayerPage, TheAppReadsOnlyWellFormedMessages)
{
    // Every message goes through all four readers, so a row also proves that the other three stay
    // silent. The last row has both fields but no type and yields nothing. A code must be a whole
    // number that fits an int: 3.0 counts as 3, while 1.5 and 1e10 are dropped.
    const struct
    {
        const char *json;
        std::optional<double> position;
        std::optional<int> state;
        std::optional<int> error;
        bool ready;
    } cases[] = {
        { R"({"type":"time","seconds":12.5})", 12.5, {}, {}, false },
        { R"({"type":"time","seconds":0})", 0.0, {}, {}, false },
        { R"({"type":"time","seconds":7})", 7.0, {}, {}, false },
        { R"({"type":"time","seconds":-0.5})", {}, {}, {}, false },
        { R"({"type":"time","seconds":"12"})", {}, {}, {}, false },
        { R"({"type":"time"})", {}, {}, {}, false },
        { R"({"type":"state","code":1})", {}, 1, {}, false },
        { R"({"type":"state","code":-1})", {}, -1, {}, false },
        { R"({"type":"state","code":3.0})", {}, 3, {}, false },
        { R"({"type":"state","code":1.5})", {}, {}, {}, false },
        { R"({"type":"state","code":"1"})", {}, {}, {}, false },
        { R"({"type":"state","seconds":1})", {}, {}, {}, false },
        { R"({"type":"error","code":150})", {}, {}, 150, false },
        { R"({"type":"error","code":1e10})", {}, {}, {}, false },
        { R"({"type":"ready"})", {}, {}, {}, true },
        { R"({"seconds":3,"code":1})", {}, {}, {}, false },
    };
    for (const auto &c : cases) {
        const PlayerPageMessage message = decodePlayerPageMessage(QString::fromUtf8(c.json));
        // Readable only means that the text is a JSON object. One with a missing or wrong field is
        // still readable and merely yields no value, which differs from the broken texts at the
        // end of this test.
        ASSERT_TRUE(message.readable()) << c.json;
        EXPECT_EQ(desktopYoutubePosition(message.content), c.position) << c.json;
        EXPECT_EQ(desktopYoutubeStateCode(message.content), c.state) << c.json;
        EXPECT_EQ(desktopYoutubeErrorCode(message.content), c.error) << c.json;
        EXPECT_EQ(isDesktopYoutubeReady(message.content), c.ready) << c.json;
    }
    // JSON has no way to write NaN, so this content is built directly instead of being decoded.
    EXPECT_EQ(desktopYoutubePosition(
                  { { QStringLiteral("type"), QStringLiteral("time") }, { QStringLiteral("seconds"), nan } }),
        std::nullopt);
    // An array and a bare string are refused like broken text, since the readers look fields up by
    // name.
    for (const char *text : { "{broken", "[1,2]", "\"time\"", "" })
        EXPECT_FALSE(decodePlayerPageMessage(QString::fromUtf8(text)).readable()) << text;
}

TEST(YoutubePlayerPage, StateCodesMapOntoPlayStates)
{
    // Of these codes only 1 counts as playing. Code 3 is one the page can send, yet it maps to
    // unknown just like 4 and 99, so it must not be read as a pause.
    const struct
    {
        int code;
        YoutubePlayState state;
    } cases[] = {
        { -1, YoutubePlayState::paused },
        { 0, YoutubePlayState::paused },
        { 1, YoutubePlayState::playing },
        { 2, YoutubePlayState::paused },
        { 3, YoutubePlayState::unknown },
        { 5, YoutubePlayState::paused },
        { 4, YoutubePlayState::unknown },
        { 99, YoutubePlayState::unknown },
    };
    for (const auto &c : cases)
        EXPECT_EQ(youtubePlayStateOfCode(c.code), c.state) << c.code;
}

TEST(YoutubePlayerPage, CommandsAreGuardedScriptsWithPlainDecimals)
{
    // The "&&" makes a command do nothing in a page that has not defined the function yet, where a
    // bare call would raise a script error. The number is pasted into the script as text, so 0.1
    // must come out as 0.1 and 3600 without an exponent.
    EXPECT_EQ(youtubeSeekScript(12.5), QStringLiteral("window.tavoniSeek && window.tavoniSeek(12.5);"));
    EXPECT_EQ(youtubeSeekScript(0), QStringLiteral("window.tavoniSeek && window.tavoniSeek(0);"));
    EXPECT_EQ(youtubeSeekScript(3600), QStringLiteral("window.tavoniSeek && window.tavoniSeek(3600);"));
    EXPECT_EQ(youtubeSeekScript(0.1), QStringLiteral("window.tavoniSeek && window.tavoniSeek(0.1);"));
    EXPECT_EQ(youtubePauseScript(), QStringLiteral("window.tavoniPause && window.tavoniPause();"));
    EXPECT_EQ(youtubePlayerPageUrl(QUrl(QStringLiteral("https://player.example/"))),
        QUrl(QStringLiteral("https://player.example/player.html")));
}

TEST(PlayerPageGuard, TheMainFrameTakesTheAppsOwnLoadOnceAndNothingElse)
{
    // The guard is told the page's address, but the load reaches it as a data: address, so it
    // cannot simply compare the two.
    const QUrl page(QStringLiteral("http://127.0.0.1:8787/player.html"));
    const QUrl elsewhere(QStringLiteral("https://evil.example/"));
    const QUrl document(QStringLiteral("data:text/html;charset=UTF-8,%3Chtml%3E"));
    PlayerPageGuard guard;

    EXPECT_FALSE(guard.allowsNavigation(document, true)) << "nothing was asked for yet";
    EXPECT_TRUE(guard.allowsNavigation(elsewhere, false)) << "frames inside the page go where they like";

    guard.expect(page);
    // A refused navigation does not use up the permission that expect() gave: the document right
    // after it still passes, and that one closes the door, even for the page's own address.
    EXPECT_FALSE(guard.allowsNavigation(elsewhere, true));
    EXPECT_TRUE(guard.allowsNavigation(document, true));
    EXPECT_FALSE(guard.allowsNavigation(document, true)) << "only once";
    EXPECT_FALSE(guard.allowsNavigation(page, true)) << "not even a reload";
    EXPECT_FALSE(guard.allowsNavigation(elsewhere, true));
    EXPECT_TRUE(guard.allowsNavigation(elsewhere, false));
}

TEST(PlayerPageGuard, OnlyTheAppsPageLoadingCountsAndOnlyItsMessages)
{
    const QUrl page(QStringLiteral("http://127.0.0.1:8787/player.html"));
    const QUrl document(QStringLiteral("data:text/html;charset=UTF-8,%3Chtml%3E"));
    const QUrl elsewhere(QStringLiteral("https://evil.example/"));
    PlayerPageGuard guard;
    EXPECT_FALSE(guard.acceptsMessagesAt(QUrl()));

    guard.expect(page);
    // Calling expect() is not enough for messages to count, not even under the right address. The
    // navigation has to be allowed first.
    EXPECT_FALSE(guard.acceptsMessagesAt(page)) << "before its navigation went ahead";
    ASSERT_TRUE(guard.allowsNavigation(document, true));
    // The outcome has three values: nothing to tell, loaded and failed. The two flags tell a
    // finished load and a failed one apart, and with both false there is nothing to report.
    EXPECT_EQ(guard.loadOutcome(document, false, false), std::nullopt) << "started";
    EXPECT_EQ(guard.loadOutcome(elsewhere, false, false), std::nullopt) << "a refused navigation that stopped";
    // A failure under a foreign address must not count, or a navigation the guard itself refused
    // would be taken for a failure of the page.
    EXPECT_EQ(guard.loadOutcome(elsewhere, false, true), std::nullopt);
    // Messages count as soon as the navigation is allowed, before the load is reported as
    // finished, so early ones are not lost.
    EXPECT_TRUE(guard.acceptsMessagesAt(page));
    EXPECT_EQ(guard.loadOutcome(page, true, false), true);
    EXPECT_EQ(guard.loadOutcome(page, true, false), std::nullopt) << "told once";
    EXPECT_TRUE(guard.acceptsMessagesAt(page));
    EXPECT_FALSE(guard.acceptsMessagesAt(elsewhere)) << "the main frame shows something else";
    // The same host and port are not enough, the path has to match as well.
    EXPECT_FALSE(guard.acceptsMessagesAt(QUrl(QStringLiteral("http://127.0.0.1:8787/other.html"))));

    PlayerPageGuard failing;
    failing.expect(page);
    ASSERT_TRUE(failing.allowsNavigation(document, true));
    // The failure arrives under the data: address and still counts. The expected value is an
    // optional holding false, which is not equal to an empty one.
    EXPECT_EQ(failing.loadOutcome(document, false, true), false);
}

} // namespace
} // namespace tavoni
