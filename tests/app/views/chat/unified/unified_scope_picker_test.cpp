#include "app/services/library/folder.h"
#include "app/views/chat/unified/unified_scope_picker.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_screen_dialogs.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

Folder folderOf(const char *id, const char *name)
{
    Folder folder;
    folder.id = QString::fromLatin1(id);
    folder.name = u(name);
    return folder;
}

// The folders come in the order f2, f1, f3, which is neither by id nor by count, so any re-sorting
// shows. After the entry for all lectures at index 0, f2 is at 1, f1 at 2 and f3 at 3.
QList<UnifiedScopeOption> givenThreeFolders()
{
    const QHash<QString, int> counts { { QStringLiteral("f1"), 4 }, { QStringLiteral("f2"), 0 },
        { QStringLiteral("f3"), 2 } };
    return unifiedScopeOptions(12, { folderOf("f2", "화학"), folderOf("f1", "생물"), folderOf("f3", "물리") },
        [&counts](const QString &id) { return counts.value(id); });
}

TEST(UnifiedScopePickerTest, OffersAllLecturesThenEachFolderInTheListsOrder)
{
    const QList<UnifiedScopeOption> options = givenThreeFolders();
    const QList<AppMenuEntry> entries = unifiedScopeMenuEntries(options, std::nullopt);
    ASSERT_EQ(entries.size(), 4);
    struct Row
    {
        QString label;
        QString detail;
        bool dividerBefore;
    };
    // A folder with no lectures is still offered, and the divider stands only before the first
    // folder, setting the folders apart from the entry for all lectures.
    const Row rows[] = {
        { u("전체 강의"), u("강의 12개"), false },
        { u("화학"), u("강의 0개"), true },
        { u("생물"), u("강의 4개"), false },
        { u("물리"), u("강의 2개"), false },
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].label, rows[i].label);
        EXPECT_EQ(entries[i].detail, rows[i].detail);
        EXPECT_EQ(entries[i].dividerBefore, rows[i].dividerBefore);
        // With no current scope the flag is still present and false, not an empty optional.
        EXPECT_EQ(entries[i].selected, std::optional<bool>(false));
    }
    EXPECT_EQ(options[0].scope, ChatScope::all());
    EXPECT_EQ(options[2].scope, ChatScope::folder(QStringLiteral("f1"), u("생물")));
    // Without folders only the entry for all lectures remains.
    EXPECT_EQ(unifiedScopeOptions(3, {}, [](const QString &) { return 0; }).size(), 1);
}

TEST(UnifiedScopePickerTest, MarksTheCurrentScopeByKindAndFolderId)
{
    const QList<UnifiedScopeOption> options = givenThreeFolders();
    struct Case
    {
        const char *name;
        std::optional<ChatScope> current;
        // Index of the entry expected to be marked. No row has index -1, so that value means none
        // may be marked.
        int marked;
    };
    // The id decides, not the name: f1 under an old name still marks row 2, and f3 without a name
    // marks row 3. An id that is not listed or is absent marks nothing, and does not fall back to
    // all lectures.
    const Case cases[] = {
        { "no current scope", std::nullopt, -1 },
        { "all lectures", ChatScope::all(), 0 },
        { "a folder renamed since", ChatScope::folder(QStringLiteral("f1"), u("옛 이름")), 2 },
        { "a folder by id alone", ChatScope::folder(QStringLiteral("f3")), 3 },
        { "a folder no longer listed", ChatScope::folder(QStringLiteral("gone")), -1 },
        { "a folder scope without an id", ChatScope::folder(std::nullopt), -1 },
    };
    for (const Case &c : cases) {
        const QList<AppMenuEntry> entries = unifiedScopeMenuEntries(options, c.current);
        for (qsizetype i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].isSelected(), i == c.marked) << c.name << " row " << i;
    }
}

TEST(UnifiedScopePickerTest, AsksWithTheQuestionAndAnswersTheChosenScope)
{
    const QList<UnifiedScopeOption> options = givenThreeFolders();
    test::ScriptedScreenDialogs dialogs;
    // Scripts one answer, for the first picker only. Index 3 is f3, and the second call below has
    // no answer waiting, which counts as a dismissal.
    dialogs.chooseNext(3);
    const std::optional<ChatScope> chosen
        = test::await(showUnifiedScopePicker(&dialogs, u("세포 호흡이 뭐예요?"), ChatScope::all(), options));
    EXPECT_EQ(chosen, ChatScope::folder(QStringLiteral("f3"), u("물리")));
    ASSERT_EQ(dialogs.asked().size(), 1);
    const test::AskedDialog &asked = dialogs.asked().first();
    EXPECT_EQ(asked.kind, test::AskedDialog::Kind::actionMenu);
    EXPECT_FALSE(asked.popup);
    EXPECT_EQ(asked.title, u("어디서 다시 물을까요?"));
    EXPECT_EQ(asked.body, u("「세포 호흡이 뭐예요?」"));
    // All lectures was passed as the current scope, so the first entry carries the mark.
    EXPECT_TRUE(asked.menuEntries.first().isSelected());

    // Without a question: the plain title, no quote; dismissed, nothing is chosen.
    const std::optional<ChatScope> dismissed
        = test::await(showUnifiedScopePicker(&dialogs, std::nullopt, std::nullopt, options));
    EXPECT_EQ(dismissed, std::nullopt);
    EXPECT_EQ(dialogs.asked().last().title, u("어디서 찾을까요?"));
    EXPECT_TRUE(dialogs.asked().last().body.isEmpty());
}

} // namespace
} // namespace tavoni
