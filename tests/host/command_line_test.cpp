/*
 * Checks how the arguments of a start are read and which texts count as app links. CommandLine
 * takes a ready list or argc and argv, sets the two updater flags and keeps the list to pass on.
 * Its start link is looked up in that list, while isAppLink judges a single text.
 */
#include "host/app_link.h"
#include "host/command_line.h"

#include <gtest/gtest.h>

namespace tavoni::host {
namespace {

struct OptionCase
{
    QStringList arguments;
    bool staging;
    bool now;
};

TEST(CommandLine, ReadsTheUpdaterOptionsOnlyAsExactWholeArguments)
{
    // Each row ends with the staging and update-now flags expected. Another letter case, a single
    // dash, a leading space or a suffix such as "=1" leaves the flag off.
    const OptionCase cases[] = {
        { {}, false, false },
        { { "--update-now" }, false, true },
        { { "--update-feed=staging" }, true, false },
        { { "com.tavoni.app://x", "--update-now", "--update-feed=staging" }, true, true },
        { { "--Update-Now" }, false, false },
        { { "--update-now=1" }, false, false },
        { { "-update-now" }, false, false },
        { { "--update-feed=STAGING" }, false, false },
        { { "--update-feed=staging2" }, false, false },
        { { " --update-now" }, false, false },
    };
    for (const OptionCase &c : cases) {
        const CommandLine line = CommandLine::fromArguments(c.arguments);
        EXPECT_EQ(line.updateFeedStaging, c.staging) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.updateNow, c.now) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.arguments, c.arguments) << "every argument is still passed on";
    }
}

TEST(CommandLine, DropsTheProgramAndKeepsAnInvalidArgumentAsEmptyInItsPlace)
{
    const char *argv[] = { "/opt/tavoni/mirelo", "--x", "bad\xff\xfe", "한국어", "" };
    // The count of 5 includes the program, so four arguments remain. The one that is not UTF-8
    // turns empty but keeps its slot, so those after it do not shift.
    const CommandLine line = CommandLine::parse(5, argv);
    EXPECT_EQ(line.arguments, (QStringList { "--x", "", QStringLiteral("한국어"), "" }));

    const char *onlyProgram[] = { "mirelo" };
    EXPECT_TRUE(CommandLine::parse(1, onlyProgram).arguments.isEmpty());
}

TEST(CommandLine, TheStartLinkIsTheFirstArgumentOfTheAppsScheme)
{
    struct Case
    {
        QStringList arguments;
        std::optional<QString> link;
    };
    // In the third row two links qualify and the earlier wins; in the fourth, com.tavoni.apps is
    // another scheme and is passed over.
    const Case cases[] = {
        { {}, std::nullopt },
        { { "--update-now", "https://tavoni.app/x" }, std::nullopt },
        { { "--x", "com.tavoni.app://login?code=1", "com.tavoni.app://other" }, "com.tavoni.app://login?code=1" },
        { { "com.tavoni.apps://login", "com.tavoni.app:/path" }, "com.tavoni.app:/path" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandLine::fromArguments(c.arguments).firstAppLink(), c.link)
            << c.arguments.join(' ').toStdString();
}

TEST(AppLink, AcceptsOnlyWellFormedLinksOfTheAppsScheme)
{
    struct Case
    {
        const char *text;
        bool accepted;
    };
    // The scheme must match as a whole: a longer name or the same text as a host does not count.
    // The last row has the right scheme but a space in its host.
    const Case cases[] = {
        { "com.tavoni.app://login-callback?code=abc&state=x", true },
        { "COM.TAVONI.APP://login-callback", true }, // schemes are case-insensitive
        { "com.tavoni.app:", true },
        { "com.tavoni.app", false }, // a relative path, not a link
        { "com.tavoni.app.evil://x", false },
        { "xcom.tavoni.app://x", false },
        { "https://com.tavoni.app/x", false },
        { "file:///etc/passwd", false },
        { "--update-now", false },
        { "", false },
        { "com.tavoni.app://bad host/", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAppLink(QString::fromUtf8(c.text)), c.accepted) << c.text;
}

} // namespace
} // namespace tavoni::host
