/*
 * Checks the upload sheet's logic without a window: the size text, the model's title, folder and
 * estimate, and the reading of the sheet's answer. The model tests hand it an estimate callback
 * that notes the page count and then waits on a promise, so each test decides when and how the
 * estimate arrives.
 */
#include "app/views/books/intake/book_size_text.h"
#include "app/views/books/intake/book_upload_sheet.h"
#include "app/views/books/intake/book_upload_sheet_model.h"
#include "platform/async/future.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

TEST(BookSizeTextTest, KilobytesRoundUpAndMegabytesKeepOneDecimalBelowTen)
{
    struct Case
    {
        std::int64_t bytes;
        const char *text;
    };
    // Sizes below 1048576 bytes round up to whole KB, so 1025 gives 2 KB and 1048575 gives 1024
    // KB. From there one decimal is kept below ten: 9.95 MB is 10433331.2 bytes, so 10433331 shows
    // 9.9 and one byte more shows 10.0. From 10485760 on whole numbers are shown, and 16252928
    // bytes, which is 15.5 MB, rounds to 16.
    for (const Case &c : { Case { 0, "0 KB" }, Case { 1025, "2 KB" }, Case { 1048575, "1024 KB" },
             Case { 1048576, "1.0 MB" }, Case { 10433331, "9.9 MB" }, Case { 10433332, "10.0 MB" },
             Case { 10485760, "10 MB" }, Case { 16252928, "16 MB" } })
        EXPECT_EQ(bookSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// The sheet's state over an estimate the test answers by hand.
class BookUploadSheetModelTest : public ::testing::Test
{
protected:
    std::unique_ptr<BookUploadSheetModel> open(const char *title = "세포 생물학")
    {
        // The callback reads the fixture before it suspends and afterwards touches only its own
        // local future. Keep it so, because one test destroys the model while the estimate is
        // pending.
        return std::make_unique<BookUploadSheetModel>(
            BookUploadSheetModel::File { QStringLiteral("세포 생물학.pdf"), 12, 1048576, QString::fromUtf8(title) },
            [this](int pageCount) -> QCoro::Task<std::optional<int>> {
                asked.push_back(pageCount);
                async::Future<std::optional<int>> waiting = answer.future();
                co_return co_await waiting;
            });
    }

    async::Promise<std::optional<int>> answer;
    std::vector<int> asked;
};

TEST_F(BookUploadSheetModelTest, SubmitsTheTrimmedTitleOnlyWhenItHoldsMoreThanBlanks)
{
    auto model = open();
    QList<QStringList> submitted;
    QObject::connect(model.get(), &BookUploadSheetModel::submitted, [&](const QString &title, const QString &folderId) {
        submitted.append({ title, folderId });
    });
    EXPECT_TRUE(model->canSubmit()) << "the initial title";
    EXPECT_EQ(model->fileDetail(), QStringLiteral("12쪽 · 1.0 MB"));

    model->setTitle(QString());
    EXPECT_FALSE(model->canSubmit()) << "emptied at once";
    model->setTitle(QStringLiteral(" \t "));
    EXPECT_FALSE(model->canSubmit());
    // Called directly, as the Enter key would, so the model itself must refuse a blank title and
    // not rely on a disabled button.
    model->submit();
    EXPECT_TRUE(submitted.isEmpty()) << "Enter on blanks does nothing";

    // The submitted title loses the blanks at both ends but keeps the one inside.
    model->setTitle(QStringLiteral("  새 책 "));
    model->chooseFolder(QStringLiteral("folder-1"));
    model->submit();
    EXPECT_EQ(submitted, (QList<QStringList> { { QStringLiteral("새 책"), QStringLiteral("folder-1") } }));
}

TEST_F(BookUploadSheetModelTest, EstimateIsAskedOnceAndShownOrHidden)
{
    struct Case
    {
        const char *name;
        std::optional<int> minutes;
        bool fails;
        bool shown;
        const char *text;
    };
    // No estimate and a failure end alike: the estimate is hidden and its text stays at the
    // waiting one.
    for (const Case &c : { Case { "minutes", 12, false, true, "약 12분 뒤" },
             Case { "no estimate", std::nullopt, false, false, "계산하는 중…" },
             Case { "failure", std::nullopt, true, false, "계산하는 중…" } }) {
        SCOPED_TRACE(c.name);
        // The previous case has settled its promise, so a new one is needed, and before open(),
        // since the callback takes its future from it.
        answer = {};
        asked.clear();
        auto model = open();
        EXPECT_TRUE(model->estimateShown());
        EXPECT_EQ(model->estimateText(), QStringLiteral("계산하는 중…"));
        EXPECT_EQ(model->estimateNote(), QString());
        if (c.fails)
            answer.setException(std::make_exception_ptr(std::runtime_error("offline")));
        else
            answer.setValue(c.minutes);
        // The note is empty while waiting, so either a filled note or a hidden estimate marks the
        // end.
        ASSERT_TRUE(test::spinUntil([&] { return !model->estimateShown() || !model->estimateNote().isEmpty(); }));
        EXPECT_EQ(model->estimateShown(), c.shown);
        EXPECT_EQ(model->estimateText(), QString::fromUtf8(c.text));
        EXPECT_EQ(asked, std::vector<int> { 12 });
    }
}

TEST_F(BookUploadSheetModelTest, EstimateAfterTheSheetWentIsDropped)
{
    auto model = open();
    // The model goes while its estimate is pending; the answer then arrives with nobody to show it
    // and must do no harm. The page count noted below shows that the question had been asked.
    model.reset();
    answer.setValue(12);
    test::drainEvents();
    EXPECT_EQ(asked, std::vector<int> { 12 });
}

TEST(BookUploadChoiceTest, SheetAnswerReadsAsTitleAndOptionalFolder)
{
    // An invalid variant means no choice at all, whereas an empty folder id below still gives a
    // choice, only without a folder.
    EXPECT_FALSE(bookUploadChoiceOf(QVariant()));
    const std::optional<BookUploadChoice> noFolder
        = bookUploadChoiceOf(QVariantMap { { "title", "책" }, { "folderId", QString() } });
    ASSERT_TRUE(noFolder);
    EXPECT_EQ(noFolder->title, QStringLiteral("책"));
    EXPECT_FALSE(noFolder->folderId);
    EXPECT_EQ(
        bookUploadChoiceOf(QVariantMap { { "title", "책" }, { "folderId", "f-1" } })->folderId, QStringLiteral("f-1"));
}

} // namespace
} // namespace tavoni
