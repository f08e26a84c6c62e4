/*
 * Tests the path from Markdown source to what the views read: preparing the text, the shared parts
 * for a profile, the block model with its roles, and the routing of a clicked link. The model
 * rebuilds its rows when its text, kind, flags or page links change, and the tests change one
 * input at a time and read the roles straight after. Joiners, which keep Korean words whole when
 * lines wrap, are added or left out depending on whether a screen reader is active.
 */
#include "app/core/text/keep_all.h"
#include "app/widgets/inline_text.h"
#include "app/widgets/keep_all_rich_text.h"
#include "app/widgets/markdown/book_page_links.h"
#include "app/widgets/markdown/markdown_block_model.h"
#include "app/widgets/markdown/markdown_links.h"
#include "app/widgets/markdown/markdown_parts.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>

namespace tavoni {
namespace {

const QChar joiner(0x2060);

TEST(MarkdownPartsTest, EqualKindsOfTextShareOneEntry)
{
    // Addresses are compared, not contents: equal profiles must return the very same object, while
    // another gap or flag must return a different one.
    EXPECT_EQ(&markdownParts(MarkdownProfile::note(4)), &markdownParts(MarkdownProfile::note(4)));
    EXPECT_EQ(
        &markdownParts(MarkdownProfile::book(8, true, false)), &markdownParts(MarkdownProfile::book(8, true, false)));
    EXPECT_NE(&markdownParts(MarkdownProfile::note(4)), &markdownParts(MarkdownProfile::note(8)));
    EXPECT_NE(
        &markdownParts(MarkdownProfile::book(8, true, false)), &markdownParts(MarkdownProfile::book(8, false, false)));
    EXPECT_EQ(markdownParts(MarkdownProfile::note(8)).bulletGap, 8);
}

TEST(MarkdownPartsTest, EachKindDrawsItsTablesAndBulletsItsOwnWay)
{
    struct Case
    {
        MarkdownProfile profile;
        MarkdownTableMode tables;
        MarkdownBulletMode bullets;
        bool ownHeadings;
        bool indentSafe;
    };
    // Legal and help texts use the plain modes and turn indentSafe off. Chat shares the fitted
    // tables of notes but has its own bullet mode and no headings of its own.
    const Case cases[] = {
        { MarkdownProfile::note(0), MarkdownTableMode::fitted, MarkdownBulletMode::depthAware, true, true },
        { MarkdownProfile::book(4, false, false), MarkdownTableMode::scrollable, MarkdownBulletMode::depthAware, true,
            true },
        { MarkdownProfile::chat(), MarkdownTableMode::fitted, MarkdownBulletMode::chat, false, true },
        { MarkdownProfile::legal(), MarkdownTableMode::plain, MarkdownBulletMode::plain, false, false },
        { MarkdownProfile::help(), MarkdownTableMode::plain, MarkdownBulletMode::plain, false, false },
    };
    for (const Case &c : cases) {
        const MarkdownParts &parts = markdownParts(c.profile);
        SCOPED_TRACE(int(c.profile.kind()));
        EXPECT_EQ(parts.tables, c.tables);
        EXPECT_EQ(parts.bullets, c.bullets);
        EXPECT_EQ(parts.ownHeadings, c.ownHeadings);
        EXPECT_EQ(parts.indentSafe, c.indentSafe);
    }
    // headingRoles counts from zero, so index 0 is level 1 and index 2 is level 3.
    EXPECT_EQ(markdownParts(MarkdownProfile::legal()).headingRoles[0], ReadingRole::documentTitle);
    EXPECT_EQ(markdownParts(MarkdownProfile::note(0)).headingRoles[2], ReadingRole::subheading);
}

class MarkdownModelTest : public ::testing::Test
{
public:
    // Looks the role number up by the name QML uses, so the tests also cover roleNames. An unknown
    // name gives key 0, which is Qt::DisplayRole, rather than an error.
    QVariant role(int row, const char *name) const
    {
        const QHash<int, QByteArray> names = model.roleNames();
        return model.data(model.index(row), names.key(name));
    }

    MarkdownBlockModel model;
};

// The model keeps its settings between steps, so the order matters. The text is set once and the
// kind changed after it, which shows that a new kind alone rebuilds the rows.
TEST_F(MarkdownModelTest, HeadingsFollowTheKindOfText)
{
    const QString text = QStringLiteral("## 큰 제목\n\n### 작은 제목\n\n본문");
    model.setText(text);

    model.setKindName(QStringLiteral("note"));
    EXPECT_TRUE(role(0, "headingBar").toBool());
    EXPECT_FALSE(role(1, "hidden").toBool());
    EXPECT_EQ(role(0, "headingRole").toString(), QStringLiteral("heading"));

    model.setKindName(QStringLiteral("book"));
    model.setMajorsAsSubheadings(true);
    EXPECT_EQ(role(0, "headingLevel").toInt(), 3);
    EXPECT_FALSE(role(0, "headingBar").toBool());

    // The two book flags are tested apart: with majors back at level 2 the bar returns, and only
    // then are subheadings hidden.
    model.setMajorsAsSubheadings(false);
    model.setHideSubheadings(true);
    EXPECT_TRUE(role(0, "headingBar").toBool());
    // The leading subheading of a book text goes with its blank lines; a later one is drawn as nothing.
    model.setText(QStringLiteral("### 머리\n\n## 큰 제목\n\n### 작은 제목\n\n본문"));
    EXPECT_EQ(role(0, "headingLevel").toInt(), 2);
    EXPECT_TRUE(role(1, "hidden").toBool());

    model.setText(text);
    // hideSubheadings is still on here, so a visible row 1 shows that chat ignores it.
    model.setKindName(QStringLiteral("chat"));
    EXPECT_FALSE(role(0, "headingBar").toBool());
    EXPECT_FALSE(role(1, "hidden").toBool());
}

TEST_F(MarkdownModelTest, NestedBulletsAreHollowAndHangInWhereTheKindSaysSo)
{
    model.setText(QStringLiteral("- 위\n - 한 칸\n  - 두 칸\n    - 네 칸"));
    model.setBulletGap(4);
    struct Expect
    {
        bool hollow;
        double indent;
    };
    // No kind has been set yet, so these are the defaults, and they match those of a note. One
    // space counts as top level, two give 18 and four give 20.
    const Expect note[] = { { false, 0 }, { false, 0 }, { true, 18 }, { true, 20 } };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(role(row, "hollow").toBool(), note[row].hollow);
        EXPECT_EQ(role(row, "indent").toDouble(), note[row].indent);
        EXPECT_EQ(role(row, "gapBelow").toDouble(), 4);
    }
    // The same text and gap stay in place; switching the kind alone must flatten the bullets.
    model.setKindName(QStringLiteral("legal"));
    for (int row = 0; row < 4; ++row) {
        EXPECT_FALSE(role(row, "hollow").toBool());
        EXPECT_EQ(role(row, "indent").toDouble(), 0);
    }
}

TEST_F(MarkdownModelTest, PageMentionsBecomeLinksOnlyWithPageLinks)
{
    model.setKindName(QStringLiteral("book"));
    model.setText(QStringLiteral("자세한 내용은 p.5 참고"));
    const auto linkOf = [this] {
        // The loop refers to a data member of the temporary InlineText, which keeps that temporary
        // alive until the loop ends. An accessor returning a reference would not do so before
        // C++23.
        for (const InlineRun &run : role(0, "content").value<InlineText>().runs) {
            if (!run.link.isEmpty())
                return run.link;
        }
        return QString();
    };
    EXPECT_TRUE(linkOf().isEmpty());

    BookPageLinks links;
    BookPageTable table;
    table.pageCount = 10;
    table.labelSource = QStringLiteral("pdf");
    for (int page = 1; page <= 10; ++page)
        table.labels.append(QString::number(page));
    links.setTable(table);
    // Setting the links must rebuild the content by itself, since the text is not set again. Page
    // 5 has the label 5 here, so number and label agree.
    model.setPageLinks(&links);
    EXPECT_EQ(linkOf(), QStringLiteral("tavoni-book://page/5"));
}

TEST(MarkdownPrepareTest, KoreanIsJoinedUnlessAScreenReaderReads)
{
    const QString text = QStringLiteral("## 한국어 제목\n\n문장 `코드값` 끝");
    // The last argument asks for joiners. Code spans are left out because a reader may copy them,
    // and removing the joiners must give back the exact source.
    const QString joined = prepareMarkdown(text, MarkdownProfile::note(0), nullptr, true);
    EXPECT_TRUE(joined.contains(joiner));
    EXPECT_TRUE(joined.contains(QStringLiteral("`코드값`")));
    EXPECT_EQ(stripKeepAll(joined), text);
    EXPECT_EQ(prepareMarkdown(text, MarkdownProfile::note(0), nullptr, false), text);
}

// Text built before a screen reader starts is built again without joiners, and joined again once it stops; both
// the prepared Markdown and the rich text of loose runs follow.
TEST(ScreenReaderActivationTest, TextBuiltBeforeAScreenReaderStartsIsBuiltAgainWithoutJoiners)
{
    const QString korean = QStringLiteral("한국어 문장은 낱말이 통째로 넘어갑니다");
    MarkdownBlockModel model;
    model.setText(korean);
    KeepAllRichTextSource source;
    source.setContent(InlineText({ InlineRun { .text = korean } }));
    // The spies start after the first build, so they count just the two switches, on and off, one
    // rebuild each.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&source, &KeepAllRichTextSource::contentChanged);
    const auto shown = [&] {
        const QVariant content = model.data(model.index(0), MarkdownBlockModel::ContentRole);
        // The pair holds copies of both strings, so what was shown while the reader was active can
        // be checked after it has been switched off.
        return std::pair { plainTextOf(content.value<InlineText>().runs), source.richText() };
    };
    ASSERT_TRUE(shown().first.contains(joiner));
    ASSERT_TRUE(shown().second.contains(joiner));

    QAccessible::setActive(true);
    const auto [readModel, readSource] = shown();
    // The flag belongs to the whole process, so it is switched off before the checks. The last two
    // expectations need that as well.
    QAccessible::setActive(false);

    EXPECT_FALSE(readModel.contains(joiner));
    EXPECT_FALSE(readSource.contains(joiner));
    EXPECT_EQ(reset.size(), 2);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(shown().first.contains(joiner));
    EXPECT_TRUE(shown().second.contains(joiner));
}

TEST(MarkdownLinksTest, OnlyWebLinksLeaveTheAppAndPageLinksGoToTheBook)
{
    struct Case
    {
        const char *link;
        bool launched;
    };
    // Only http and https addresses that parse are launched. A space in the host makes the address
    // invalid, so the right scheme alone is not enough.
    const Case cases[] = {
        { "https://example.org/a?b=1", true },
        { "http://example.org", true },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "../relative/path", false },
        { "mailto:a@example.org", false },
        { "https://exa mple.org/%%", false },
        { "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        test::FakeUrlLauncher launcher;
        routeMarkdownLink(QString::fromUtf8(c.link), nullptr, launcher);
        EXPECT_EQ(launcher.opened.size(), c.launched ? 1 : 0);
    }

    test::FakeUrlLauncher launcher;
    BookPageLinks pages;
    QSignalSpy requested(&pages, &BookPageLinks::pageRequested);
    routeMarkdownLink(QStringLiteral("tavoni-book://page/5"), &pages, launcher);
    // Without a book to receive it, a page link is dropped; it must not reach the launcher, which
    // is why the count below stays at one.
    routeMarkdownLink(QStringLiteral("tavoni-book://page/7"), nullptr, launcher);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 5);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

} // namespace
} // namespace tavoni
