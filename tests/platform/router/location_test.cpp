/*
 * Checks how a location's text is split into path and query and written back, how query values are
 * encoded and decoded, and how route patterns match paths. The tables pair an input with its exact
 * result, and std::nullopt stands for an absent key or a path that doesn't match. Built locations
 * are parsed again, which shows that encoding and decoding undo each other.
 */
#include "platform/router/location.h"
#include "platform/router/route.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni::router {
namespace {

TEST(Location, ParsesPathAndQueryAndWritesThemBackAsGiven)
{
    struct Case
    {
        const char *text;
        const char *path;
        const char *query;
        const char *written;
    };
    // Parsing tidies the text: a trailing slash, a lone "?" and a "#" part are dropped. The query
    // stays encoded, so %2F is written back as %2F.
    const Case cases[] = {
        { "/detail/42?chat=7", "/detail/42", "chat=7", "/detail/42?chat=7" },
        { "/dashboard", "/dashboard", "", "/dashboard" },
        { "/settings/", "/settings", "", "/settings" },
        { "", "/", "", "/" },
        { "/", "/", "", "/" },
        { "/a?", "/a", "", "/a" },
        { "/a?x=1#part", "/a", "x=1", "/a?x=1" },
        { "/boot?redirect=%2Fx%3Fa%3D1", "/boot", "redirect=%2Fx%3Fa%3D1", "/boot?redirect=%2Fx%3Fa%3D1" },
    };
    for (const Case &c : cases) {
        const Location location = Location::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(location.path(), QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(location.queryText(), QString::fromUtf8(c.query)) << c.text;
        EXPECT_EQ(location.toString(), QString::fromUtf8(c.written)) << c.text;
    }
}

TEST(Location, ReadsQueryValuesDecodedAndTheLastOccurrenceWins)
{
    struct Case
    {
        const char *text;
        const char *key;
        // A key without "=", as in "/x?flag", is present with an empty value; std::nullopt is kept
        // for keys that don't occur.
        std::optional<QString> value;
    };
    const Case cases[] = {
        { "/boot?redirect=%2Fdetail%2F42%3Fchat%3D7", "redirect", QStringLiteral("/detail/42?chat=7") },
        { "/x?a=1&a=2", "a", QStringLiteral("2") },
        { "/x?q=a+b%20c", "q", QStringLiteral("a b c") },
        { "/x?flag", "flag", QString() },
        { "/x?name=%ED%95%9C", "name", QStringLiteral("한") },
        { "/x?a=1", "b", std::nullopt },
        { "/x", "a", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Location::parse(QString::fromUtf8(c.text)).queryValue(QString::fromUtf8(c.key)), c.value) << c.text;
}

TEST(Location, ABuiltQueryEncodesEveryValueSoItReadsBackUnchanged)
{
    // The inner "?" and "=" must be escaped, or chat=7 could not be told from the outer location's
    // own query.
    EXPECT_EQ(Location::withQuery(
                  QStringLiteral("/boot"), { { QStringLiteral("redirect"), QStringLiteral("/detail/42?chat=7") } })
                  .toString(),
        QStringLiteral("/boot?redirect=%2Fdetail%2F42%3Fchat%3D7"));

    for (const QString &value : { QStringLiteral("a b&c=d+e%f"), QStringLiteral("/\\x#y"), QStringLiteral("한 장") }) {
        const Location built = Location::withQuery(QStringLiteral("/p"), { { QStringLiteral("v"), value } });
        const Location reparsed = Location::parse(built.toString());
        EXPECT_EQ(reparsed.queryValue(QStringLiteral("v")), value);
        // An unescaped "&" in "a b&c=d+e%f" would split off a second key, c, and make the size 2.
        EXPECT_EQ(reparsed.queryMap().size(), 1);
    }
}

TEST(RoutePattern, ParametersTakeOneNonEmptySegmentDecoded)
{
    struct Case
    {
        const char *pattern;
        const char *path;
        std::optional<QVariantMap> params;
    };
    // The path is split before it is decoded, so "a%2Fb%20c" stays one segment and yields "a/b c".
    // A fixed segment has to match whole, and an empty one, as in "/legal/", can't fill a
    // parameter.
    const Case cases[] = {
        { "/dashboard", "/dashboard", QVariantMap {} },
        { "/dashboard", "/dashboards", std::nullopt },
        { "/detail/:lectureId", "/detail/42", QVariantMap { { "lectureId", "42" } } },
        { "/detail/:lectureId", "/detail/a%2Fb%20c", QVariantMap { { "lectureId", "a/b c" } } },
        { "/detail/:lectureId", "/detail", std::nullopt },
        { "/detail/:lectureId", "/detail/42/more", std::nullopt },
        { "/legal/:type", "/legal/", std::nullopt },
        { "/a/:x/b/:y", "/a/1/b/2", QVariantMap { { "x", "1" }, { "y", "2" } } },
        { "/", "/", QVariantMap {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.path)), c.params)
            << c.pattern << " " << c.path;
}

} // namespace
} // namespace tavoni::router
