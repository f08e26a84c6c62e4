#include "app/widgets/file_pick_folder.h"
#include "app/widgets/file_picker_dialog.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

// The desktop's file-open dialog behind a screen's file picker, in an offscreen window.
class FilePickerDialogUiTest : public test::WidgetWindow
{
public:
    FilePickerDialogUiTest()
    {
        load("Item { objectName: \"screen\"; anchors.fill: parent }");
        picker = std::make_unique<DialogFilePicker>(find("screen"), folder);
    }

    QObject *dialog() const { return window.contentItem()->findChild<QObject *>(QStringLiteral("filePickerDialog")); }

    // Runs a pick to its answer; `act` answers the dialog once it is there.
    std::optional<PickedFile> picked(const QStringList &extensions, const std::function<void(QObject *)> &act)
    {
        std::optional<std::optional<PickedFile>> answer;
        auto take = [](QCoro::Task<std::optional<PickedFile>> asked,
                        std::optional<std::optional<PickedFile>> *into) -> QCoro::Task<void> {
            *into = co_await std::move(asked);
        };
        QCoro::Task<void> taking = take(picker->pickFile(QStringLiteral("강의 파일 선택"), extensions), &answer);
        if (act) {
            EXPECT_TRUE(spinUntil([this] { return dialog() != nullptr; }));
            if (QObject *open = dialog())
                act(open);
        }
        EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }

    QTemporaryDir home;
    FilePickFolder folder { home.path() };
    std::unique_ptr<DialogFilePicker> picker;
};

TEST_F(FilePickerDialogUiTest, theDialogAsksWithTheTitleAndOffersTheExtensionsInBothCases)
{
    const std::optional<PickedFile> answer
        = picked({ QStringLiteral("mp3"), QStringLiteral("mp4") }, [&](QObject *open) {
              EXPECT_EQ(open->property("title").toString(), QStringLiteral("강의 파일 선택"));
              EXPECT_EQ(open->property("nameFilters").toStringList(),
                  QStringList { QStringLiteral("지원하는 파일 (*.mp3 *.MP3 *.mp4 *.MP4)") });
              EXPECT_EQ(open->property("fileMode").toInt(), 0) << "one existing file";
              QMetaObject::invokeMethod(open, "reject");
          });
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(spinUntil([this] { return dialog() == nullptr; })) << "the dialog goes once answered";
}

TEST_F(FilePickerDialogUiTest, aCancelledDialogOrAGoneScreenPicksNothing)
{
    EXPECT_EQ(picked({ QStringLiteral("mp3") }, [](QObject *open) { QMetaObject::invokeMethod(open, "reject"); }),
        std::nullopt);
    delete find("screen");
    EXPECT_EQ(picked({ QStringLiteral("mp3") }, {}), std::nullopt);
    EXPECT_EQ(dialog(), nullptr) << "no dialog opens for a gone screen";
}

TEST_F(FilePickerDialogUiTest, aSaveAsksInSaveModeWithTheProposedNameAndAnswersOnlyALocalPath)
{
    const auto saved = [&](const std::function<void(QObject *)> &act) {
        std::optional<std::optional<QString>> answer;
        auto take = [](QCoro::Task<std::optional<QString>> asked,
                        std::optional<std::optional<QString>> *into) -> QCoro::Task<void> {
            *into = co_await std::move(asked);
        };
        QCoro::Task<void> taking
            = take(picker->pickSavePath(QStringLiteral("Tavoni_상세노트_미분.pdf"), QStringLiteral("pdf")), &answer);
        EXPECT_TRUE(spinUntil([this] { return dialog() != nullptr; }));
        if (QObject *open = dialog())
            act(open);
        EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    };
    const QString chosen = home.filePath(QStringLiteral("미분.pdf"));
    EXPECT_EQ(saved([&](QObject *open) {
        EXPECT_EQ(open->property("fileMode").toInt(), 2) << "a save, not an open";
        EXPECT_EQ(open->property("selectedFile").toUrl(),
            QUrl::fromLocalFile(home.filePath(QStringLiteral("Tavoni_상세노트_미분.pdf"))));
        EXPECT_EQ(open->property("defaultSuffix").toString(), QStringLiteral("pdf"));
        EXPECT_EQ(open->property("nameFilters").toStringList(),
            QStringList { QStringLiteral("지원하는 파일 (*.pdf *.PDF)") });
        QMetaObject::invokeMethod(open->parent(), "finished", Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(chosen))));
    }),
        chosen);
    EXPECT_EQ(saved([](QObject *open) { QMetaObject::invokeMethod(open, "reject"); }), std::nullopt);
    EXPECT_EQ(saved([](QObject *open) {
        QMetaObject::invokeMethod(
            open->parent(), "finished", Q_ARG(QVariant, QVariant(QUrl(QStringLiteral("https://example.com/a.pdf")))));
    }),
        std::nullopt)
        << "a remote place cannot be written to";
}

// The dialog never opens in the program's working folder: at home first, then where the user last found a file.
TEST_F(FilePickerDialogUiTest, theDialogStartsAtHomeThenInTheFolderOfTheLastPick)
{
    const QString lectures = home.filePath(QStringLiteral("강의 녹음"));
    ASSERT_TRUE(QDir().mkpath(lectures));
    const QString file = lectures + QStringLiteral("/1강.mp3");
    QFile(file).open(QIODevice::WriteOnly);

    const auto startsIn = [&](const QString &expected, std::optional<QString> pick) {
        return picked({ QStringLiteral("mp3") }, [&](QObject *open) {
            EXPECT_EQ(open->property("currentFolder").toUrl(), QUrl::fromLocalFile(expected));
            if (pick) {
                // The desktop's dialog is not driven here: its surface answers as an accepted pick does.
                QMetaObject::invokeMethod(
                    open->parent(), "finished", Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(*pick))));
            } else {
                QMetaObject::invokeMethod(open, "reject");
            }
        });
    };
    const std::optional<PickedFile> first = startsIn(home.path(), file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, file);
    EXPECT_EQ(startsIn(lectures, std::nullopt), std::nullopt) << "a cancelled pick moves nothing";
    EXPECT_EQ(startsIn(lectures, std::nullopt), std::nullopt);

    ASSERT_TRUE(QDir(lectures).removeRecursively());
    EXPECT_EQ(startsIn(home.path(), std::nullopt), std::nullopt) << "a folder gone since opens at home";
}

TEST(FilePickerDialog, aPickAnswersTheFileNameAndOnlyALocalPath)
{
    EXPECT_EQ(DialogFilePicker::pickedFrom(QUrl::fromLocalFile(QStringLiteral("/home/me/a.b.mp3"))),
        (PickedFile { QStringLiteral("a.b.mp3"), QStringLiteral("/home/me/a.b.mp3") }));
    EXPECT_EQ(DialogFilePicker::pickedFrom(QUrl(QStringLiteral("sftp://host/share/a.mp3"))),
        (PickedFile { QStringLiteral("a.mp3"), QString() }))
        << "a remote pick has no path to copy from";
    EXPECT_EQ(DialogFilePicker::pickedFrom(QUrl()), std::nullopt);
}

} // namespace
} // namespace tavoni
