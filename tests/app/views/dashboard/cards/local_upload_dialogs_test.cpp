#include "app/views/dashboard/cards/duplicate_media_decision.h"
#include "app/views/dashboard/cards/lecture_title_dialog.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_screen_dialogs.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString ending = QStringLiteral(" 기존 결과를 열거나 새 강의로 다시 정리할 수 있어요.");

Lecture lectureIn(const QString &id, std::optional<QString> folderId)
{
    Lecture lecture;
    lecture.id = id;
    lecture.folderId = std::move(folderId);
    return lecture;
}

Folder folder(const QString &id, const QString &name)
{
    Folder made;
    made.id = id;
    made.name = name;
    return made;
}

TEST(DuplicateLectureDialogBody, namesTheExistingFolderAndTheChosenOneOnlyWhenTheUploadDidNotGoThere)
{
    const QList<Folder> folders { folder("f1", "물리학"), folder("f2", "화학"), folder("f3", "  ") };
    const QList<Lecture> lectures { lectureIn("t-physics", QStringLiteral("f1")), lectureIn("t-blank", "f3"),
        lectureIn("t-loose", QStringLiteral("")), lectureIn("t-physics", QStringLiteral("f2")) };
    const struct
    {
        const char *name;
        QList<Lecture> lectures;
        const char *existing;
        std::optional<QString> chosen;
        QString body;
    } cases[] = {
        { "chosen is the existing folder", lectures, "t-physics", "f1",
            QStringLiteral("같은 파일로 만든 기존 강의가 「물리학」에 있어요.") + ending },
        { "chosen differs", lectures, "t-physics", "f2",
            QStringLiteral("같은 파일로 만든 기존 강의가 「물리학」에 있어요. 방금 고른 「화학」에는 넣지 않았어요.")
                + ending },
        { "nothing chosen", lectures, "t-physics", std::nullopt,
            QStringLiteral("같은 파일로 만든 기존 강의가 「물리학」에 있어요.") + ending },
        { "empty choice", lectures, "t-physics", "",
            QStringLiteral("같은 파일로 만든 기존 강의가 「물리학」에 있어요.") + ending },
        { "existing not listed, chosen", lectures, "t-gone", "f1",
            QStringLiteral("같은 파일로 만든 기존 강의가 있어요. 방금 고른 「물리학」에는 넣지 않았어요.") + ending },
        { "existing not listed, nothing chosen", lectures, "t-gone", std::nullopt,
            QStringLiteral("같은 파일로 만든 기존 강의가 있어요.") + ending },
        { "lecture list not loaded", {}, "t-physics", "f2",
            QStringLiteral("같은 파일로 만든 기존 강의가 있어요. 방금 고른 「화학」에는 넣지 않았어요.") + ending },
        { "chosen folder unknown", lectures, "t-physics", "f9",
            QStringLiteral("같은 파일로 만든 기존 강의가 「물리학」에 있어요. 방금 고른 폴더에는 넣지 않았어요.")
                + ending },
        { "existing without a folder", lectures, "t-loose", "f2",
            QStringLiteral("같은 파일로 만든 기존 강의가 있어요. 방금 고른 「화학」에는 넣지 않았어요.") + ending },
        { "blank folder names", lectures, "t-blank", "f3",
            QStringLiteral("같은 파일로 만든 기존 강의가 있어요.") + ending },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(duplicateLectureDialogBody(duplicateFoldersOf(c.lectures, folders, c.existing, c.chosen)), c.body);
    }
}

TEST(LectureTitleDialog, offersTheFileNameWithoutItsLastExtensionInTheWordsOfItsKindWithoutALimit)
{
    const struct
    {
        const char *fileName;
        bool book;
        QString offered;
        QString title;
        QString hint;
    } cases[] = {
        { "a.b.mp3", false, "a.b", "강의 제목 설정", "강의를 구분할 제목을 입력하세요" },
        { "녹음", false, "녹음", "강의 제목 설정", "강의를 구분할 제목을 입력하세요" },
        { "교재.pdf", true, "교재", "PDF 제목 설정", "PDF를 구분할 제목을 입력하세요" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        test::ScriptedScreenDialogs dialogs;
        dialogs.typeNext(QStringLiteral("  ") + QString(600, u'가') + QStringLiteral("  "));

        const std::optional<QString> title
            = test::await(showLectureTitleDialog(dialogs, QString::fromUtf8(c.fileName), LectureKindLabels(c.book)));

        EXPECT_EQ(title, QString(600, u'가'));
        ASSERT_EQ(dialogs.asked().size(), 1);
        const test::AskedDialog &asked = dialogs.asked().front();
        EXPECT_EQ(asked.kind, test::AskedDialog::Kind::textInput);
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.body, c.hint);
        EXPECT_EQ(asked.initialValue, c.offered);
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("업로드 시작"));
        EXPECT_EQ(asked.maxLength, std::nullopt);
    }
    test::ScriptedScreenDialogs cancelled;
    EXPECT_EQ(test::await(showLectureTitleDialog(cancelled, QStringLiteral("a.mp3"), LectureKindLabels(false))),
        std::nullopt);
}

} // namespace
} // namespace tavoni
