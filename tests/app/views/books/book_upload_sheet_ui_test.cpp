/*
 * Drives the upload sheet on screen with typed keys and clicks, and checks what it answers.
 * Opening the sheet starts a coroutine that waits for the sheet's result and stores it in the
 * fixture; the tests act on the sheet and then wait for that stored answer.
 */
#include "app/views/books/intake/book_upload_sheet.h"
#include "tests/app/widgets/folder_library_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

// The sheet of a picked PDF on screen, over the folders of the fake library: the default folder and "생물학" (f1).
class BookUploadSheetUiTest : public test::FolderLibraryWindow
{
public:
    BookUploadSheetUiTest()
    {
        addFolder("f-default", "강의함", true);
        addFolder("f1", "생물학");
        copyFolders();
        // The plain item only gives the sheet something to open over.
        load("Item { objectName: \"screen\"; anchors.fill: parent }", QSize(900, 600));
    }

    void openSheet(const QString &initialTitle, const QString &fileName = QStringLiteral("세포 생물학.pdf"))
    {
        // The task is kept in a member because it stays suspended until the sheet closes, long
        // after this method has returned.
        asking = take(
            showBookUploadSheetOver(find("screen"), &container, { fileName, 12, 1048576, initialTitle }), &answer);
        ASSERT_TRUE(openedPopupItem("bookUploadTitle"));
        // Both folders must have their chips before a test looks one up by label.
        ASSERT_TRUE(spinUntil([this] { return allInWindow("folderChip").size() == 2; }));
    }

    // Takes what it needs as parameters, which live in the coroutine's frame across the wait; the
    // target must outlive the task.
    static QCoro::Task<void> take(
        QCoro::Task<std::optional<BookUploadChoice>> asked, std::optional<std::optional<BookUploadChoice>> *into)
    {
        *into = co_await std::move(asked);
    }

    // Focus goes to the field's inner input item, which receives the typed keys.
    void focusTitle() { findInWindow("bookUploadTitle")->property("input").value<QQuickItem *>()->forceActiveFocus(); }

    // Answers null when no chip carries the label.
    QQuickItem *chip(const QString &label) const
    {
        for (QQuickItem *chip : allInWindow("folderChip")) {
            if (chip->property("label").toString() == label)
                return chip;
        }
        return nullptr;
    }

    bool answered()
    {
        return spinUntil([this] { return answer.has_value(); });
    }

    std::optional<QCoro::Task<void>> asking;
    // The outer optional is empty while the sheet is open; the inner one is empty when it closed
    // without a choice. So answer.has_value() means closed, and *answer tells whether something
    // was chosen.
    std::optional<std::optional<BookUploadChoice>> answer;
};

TEST_F(BookUploadSheetUiTest, ABlankTitleCannotBeSentAndASentTitleIsTrimmedWithItsFolder)
{
    openSheet(QString());
    EXPECT_EQ(findInWindow("bookUploadFileName")->property("text").toString(), QStringLiteral("세포 생물학.pdf"));
    EXPECT_EQ(findInWindow("bookUploadFileDetail")->property("text").toString(), QStringLiteral("12쪽 · 1.0 MB"));
    QQuickItem *submit = findInWindow("bookUploadSubmit");
    ASSERT_TRUE(submit);
    EXPECT_FALSE(submit->isEnabled());
    focusTitle();
    type("   ");
    EXPECT_FALSE(submit->isEnabled());
    // A click on the disabled button must leave the sheet open and unanswered.
    click(submit);
    EXPECT_FALSE(answer.has_value());

    QQuickItem *biology = chip(QStringLiteral("생물학"));
    ASSERT_TRUE(biology);
    // Until the row is laid out the chip still sits at x 0, and a click could land on the other
    // folder.
    ASSERT_TRUE(spinUntil([biology] { return biology->x() > 0; }));
    click(biology);
    focusTitle();
    // The three blanks typed earlier are still in the field, so the expected title proves trimming
    // at both ends.
    type("Cells 1  ");
    ASSERT_TRUE(spinUntil([submit] { return submit->isEnabled(); }));
    click(submit);

    ASSERT_TRUE(answered());
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->title, QStringLiteral("Cells 1"));
    EXPECT_EQ((*answer)->folderId, QStringLiteral("f1"));
}

TEST_F(BookUploadSheetUiTest, TheFileNameIsDrawnAsItStandsEvenWhenItLooksLikeMarkup)
{
    const QString name = QStringLiteral("<b>시험</b>.pdf");
    openSheet(QStringLiteral("시험"), name);
    QQuickItem *shown = findInWindow("bookUploadFileName");
    ASSERT_TRUE(shown);
    const QFontMetricsF metrics(shown->property("font").value<QFont>());
    // Read as markup, the tags would not be drawn and the text would be narrower than the raw
    // string measured in the same font. One pixel is left for rounding.
    EXPECT_NEAR(shown->implicitWidth(), metrics.horizontalAdvance(name), 1.0) << "every character drawn, tags too";
}

TEST_F(BookUploadSheetUiTest, CancellingAnswersNothing)
{
    openSheet(QStringLiteral("세포 생물학"));
    EXPECT_TRUE(findInWindow("bookUploadSubmit")->isEnabled()) << "the file's name is a title already";
    click(findInWindow("bookUploadCancel"));
    ASSERT_TRUE(answered());
    EXPECT_FALSE(*answer);
}

} // namespace
} // namespace tavoni
