/*
 * Checks what the menu works out from its arguments alone, without a screen, container or server:
 * which entries a lecture and a layout give, how each entry reads, and whether the menu drops down
 * from the button. The helpers build lectures and layouts that differ in the one trait a case is
 * about, so a failing row points at the rule behind it.
 */
#include "app/views/detail/menu/lecture_menu.h"

#include "app/models/sample_lecture_id.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <optional>

namespace tavoni {
namespace {

// Makes an uploaded lecture that comes from the server unless told otherwise; the tests turn it
// into a book by changing sourceType afterwards.
Lecture card(const QString &id, const char *status, LectureCardOrigin origin = LectureCardOrigin::server)
{
    Lecture lecture;
    lecture.sourceType = QStringLiteral("upload");
    lecture.id = id;
    lecture.title = QStringLiteral("세포 주기");
    lecture.status = QString::fromUtf8(status);
    lecture.origin = origin;
    return lecture;
}

std::optional<DetailLayout> laidOut(DetailShape shape, double bodyWidth)
{
    // A phone layout gets 0 as its last value and the wide shapes get 360: laidOut(phone, 600)
    // gives { phone, 600, 0 }. The result is optional so that it can stand beside std::nullopt in
    // a table.
    return DetailLayout { shape, bodyWidth, shape == DetailShape::phone ? 0 : 360 };
}

QStringList valuesOf(const QList<AppMenuEntry> &entries)
{
    QStringList values;
    for (const AppMenuEntry &entry : entries)
        values.append(entry.value.toString());
    return values;
}

TEST(LectureMenuTest, theEntriesFollowWhatTheLectureAllowsAndWhereTheLayoutHasAColumnToWiden)
{
    const Lecture sample = card(kSampleLectureId, "completed");
    const Lecture done = card(QStringLiteral("t1"), "completed");
    Lecture book = card(QStringLiteral("b1"), "completed");
    book.sourceType = QStringLiteral("pdf");
    // Copied after sourceType is set, so this and the local book below are PDFs as well and differ
    // from `book` in one field each.
    Lecture archivedBook = book;
    archivedBook.status = QStringLiteral("archived");
    Lecture localBook = book;
    localBook.origin = LectureCardOrigin::local;
    // The rows pin these rules. On a phone layout the width entry starts at exactly 600: 599.5 has
    // none, 600 has it. A PDF offers no export. Trash is there for completed and failed lectures,
    // but not while one is processing or archived. A card of local origin loses rename, folder and
    // trash even when it is completed.
    const struct
    {
        const char *name;
        Lecture lecture;
        std::optional<DetailLayout> layout;
        QStringList values;
    } cases[] = {
        { "the sample on a narrow phone", sample, laidOut(DetailShape::phone, 420), { "textSize", "export" } },
        { "the sample on a phone layout 600 wide", sample, laidOut(DetailShape::phone, 600),
            { "textSize", "readingWidth", "export" } },
        { "the sample on a phone layout just under 600", sample, laidOut(DetailShape::phone, 599.5),
            { "textSize", "export" } },
        { "the sample, wide with the pane open", sample, laidOut(DetailShape::wideOpen, 900),
            { "textSize", "readingWidth", "export" } },
        { "the sample before any layout", sample, std::nullopt, { "textSize", "export" } },
        { "a completed lecture, wide with the pane folded", done, laidOut(DetailShape::wideCollapsed, 1200),
            { "textSize", "readingWidth", "rename", "folder", "export", "trash" } },
        { "a failed lecture on a phone", card(QStringLiteral("t2"), "failed"), laidOut(DetailShape::phone, 400),
            { "textSize", "rename", "folder", "export", "trash" } },
        { "a lecture still being worked on", card(QStringLiteral("t3"), "processing"), laidOut(DetailShape::phone, 400),
            { "textSize", "rename", "folder", "export" } },
        { "a local upload that finished", card(QStringLiteral("pending:J1"), "completed", LectureCardOrigin::local),
            laidOut(DetailShape::phone, 400), { "textSize", "export" } },
        { "a book, wide", book, laidOut(DetailShape::wideOpen, 900),
            { "textSize", "readingWidth", "rename", "folder", "trash" } },
        { "an archived book on a phone", archivedBook, laidOut(DetailShape::phone, 400),
            { "textSize", "rename", "folder" } },
        { "a book whose card is not the server's", localBook, laidOut(DetailShape::phone, 400), { "textSize" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);

        const QList<AppMenuEntry> entries = LectureMenu::entries(c.lecture, c.layout, ReadingWidthMode::readable);

        // Compares the order as well as the set, so an entry that moves within the menu fails
        // here.
        EXPECT_EQ(valuesOf(entries), c.values);
        for (const AppMenuEntry &entry : entries) {
            // Trash is the one entry marked destructive and set apart by a divider. In the rows
            // without trash the same checks demand that no entry carries either mark.
            const bool trash = entry.value == LectureMenu::trash;
            EXPECT_EQ(entry.destructive, trash) << entry.value.toString().toStdString();
            EXPECT_EQ(entry.dividerBefore, trash) << entry.value.toString().toStdString();
            EXPECT_FALSE(entry.icon.isEmpty()) << entry.value.toString().toStdString();
        }
    }
}

TEST(LectureMenuTest, eachEntryReadsAsTheUserKnowsItAndOnlyTheWidthEntryShowsAState)
{
    // The number of labels also serves as the expected number of entries: a completed lecture in a
    // wide layout offers all six.
    const QHash<QString, QString> labels {
        { "textSize", "글자 크기" },
        { "readingWidth", "넓게 보기" },
        { "rename", "이름 바꾸기" },
        { "folder", "폴더 이동" },
        { "export", "내보내기" },
        { "trash", "휴지통으로 이동" },
    };
    for (const ReadingWidthMode mode : { ReadingWidthMode::readable, ReadingWidthMode::wide }) {
        const QList<AppMenuEntry> entries
            = LectureMenu::entries(card(QStringLiteral("t1"), "completed"), laidOut(DetailShape::wideOpen, 900), mode);
        ASSERT_EQ(entries.size(), labels.size());
        for (const AppMenuEntry &entry : entries) {
            const QString value = entry.value.toString();
            EXPECT_EQ(entry.label, labels.value(value)) << value.toStdString();
            // An entry without a state has no value in `selected`, which is different from false,
            // the value of a state that is switched off.
            if (value == LectureMenu::textSize || value == LectureMenu::trash)
                EXPECT_EQ(entry.selected, std::nullopt) << value.toStdString();
        }
        // In this layout index 1 is the width entry. It carries false for the readable mode and
        // true for the wide one, but always a value.
        EXPECT_EQ(entries[1].selected, std::optional(mode == ReadingWidthMode::wide));
    }
}

TEST(LectureMenuTest, onlyAWideLayoutDropsTheMenuDownFromTheButton)
{
    // The shape decides, not the width: a phone layout of 700 does not open a popup, and neither
    // does a screen without a layout.
    EXPECT_TRUE(LectureMenu::opensAsPopup(laidOut(DetailShape::wideOpen, 900)));
    EXPECT_TRUE(LectureMenu::opensAsPopup(laidOut(DetailShape::wideCollapsed, 900)));
    EXPECT_FALSE(LectureMenu::opensAsPopup(laidOut(DetailShape::phone, 700)));
    EXPECT_FALSE(LectureMenu::opensAsPopup(std::nullopt));
}

} // namespace
} // namespace tavoni
