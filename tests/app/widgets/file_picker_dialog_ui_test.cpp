/*
 * Drives `DialogFilePicker` in an offscreen window and checks what its dialog is opened with and
 * what each answer turns into. A pick or a save runs as a coroutine that writes its result into a
 * local optional, while the test finds the open dialog by object name and answers it. A cancel is
 * a `reject` on the dialog; an accepted choice is a `finished` call on the dialog's parent. The
 * picker and its folder object live in the fixture, so successive picks within one test share the
 * remembered folder.
 */
#include "app/theme/app_colors.h"
#include "app/theme/window_palette.h"
#include "app/widgets/file_pick_folder.h"
#include "app/widgets/file_picker_dialog.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

// The contrast of two opaque colours as the accessibility guidelines define it, from 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` laid over `under` at `amount`, as the dialog tints its current row.
QColor blended(const QColor &under, const QColor &over, double amount)
{
    // Each channel goes `amount` of the way from `under` to `over`: at 0.15, a channel between 1.0
    // and 0.2 lands on 0.88. The result is opaque, as `contrast` expects.
    return QColor::fromRgbF(under.redF() + (over.redF() - under.redF()) * amount,
        under.greenF() + (over.greenF() - under.greenF()) * amount,
        under.blueF() + (over.blueF() - under.blueF()) * amount);
}

// The desktop's file-open dialog behind a screen's file picker, in an offscreen window.
class FilePickerDialogUiTest : public test::WidgetWindow
{
public:
    FilePickerDialogUiTest()
    {
        // As the start-up gives the app's window its palette.
        applyWindowPalette(window);
        // The scene has to be loaded before the picker is made, because the picker is given the
        // screen item found in it.
        load("Item { objectName: \"screen\"; anchors.fill: parent }");
        picker = std::make_unique<DialogFilePicker>(find("screen"), folder);
    }

    // The visible item of the window, popups included, that reads `text`.
    QQuickItem *shownWithText(const QString &text) const
    {
        // Walks the item tree breadth first, so of several matches the one nearest the root is
        // returned. The result is null when nothing visible matches, which lets callers spin on
        // it.
        QList<QQuickItem *> pending { window.contentItem() };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->isVisible() && item->property("text").toString() == text)
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    }

    // Null while no dialog is there; the tests use this both to wait for one and to see it gone.
    QObject *dialog() const { return window.contentItem()->findChild<QObject *>(QStringLiteral("filePickerDialog")); }

    // Runs a pick to its answer; `act` answers the dialog once it is there.
    std::optional<PickedFile> picked(const QStringList &extensions, const std::function<void(QObject *)> &act)
    {
        // The outer optional tells whether the pick has finished, the inner one whether it gave a
        // file. A cancelled pick is thereby told apart from one still running.
        std::optional<std::optional<PickedFile>> answer;
        // The captures of a coroutine lambda live in the closure and not in the coroutine's frame,
        // so this one captures nothing and gets what it needs as parameters.
        auto take = [](QCoro::Task<std::optional<PickedFile>> asked,
                        std::optional<std::optional<PickedFile>> *into) -> QCoro::Task<void> {
            *into = co_await std::move(asked);
        };
        QCoro::Task<void> taking = take(picker->pickFile(QStringLiteral("강의 파일 선택"), extensions), &answer);
        // An empty `act` means that no dialog is expected, so none is waited for and the pick must
        // finish by itself.
        if (act) {
            EXPECT_TRUE(spinUntil([this] { return dialog() != nullptr; }));
            // A failed `EXPECT_TRUE` does not stop the method, so the null check keeps `act` from
            // being called without a dialog.
            if (QObject *open = dialog())
                act(open);
        }
        EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }

    QTemporaryDir home;
    // Members are built in the order of their declaration, so `home` must stay above this line,
    // which reads its path.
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
              // The dialog object may be there before its items are shown, so the first button
              // label is waited for.
              EXPECT_TRUE(spinUntil([&] { return shownWithText(QStringLiteral(u"열기")) != nullptr; }));
              EXPECT_TRUE(shownWithText(QStringLiteral(u"취소")));
              QMetaObject::invokeMethod(open, "reject");
          });
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_TRUE(spinUntil([this] { return dialog() == nullptr; })) << "the dialog goes once answered";
}

TEST_F(FilePickerDialogUiTest, aCancelledDialogOrAGoneScreenPicksNothing)
{
    EXPECT_EQ(picked({ QStringLiteral("mp3") }, [](QObject *open) { QMetaObject::invokeMethod(open, "reject"); }),
        std::nullopt);
    // The picker outlives its screen here, and nothing will answer the next pick.
    delete find("screen");
    EXPECT_EQ(picked({ QStringLiteral("mp3") }, {}), std::nullopt);
    EXPECT_EQ(dialog(), nullptr) << "no dialog opens for a gone screen";
}

TEST_F(FilePickerDialogUiTest, aSaveAsksInSaveModeWithTheProposedNameAndAnswersOnlyALocalPath)
{
    // The counterpart of `picked` for saving: the same two optionals, with a path inside instead
    // of a file.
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
    // This name differs from the proposed one, so the expected answer can come only from what the
    // dialog returned.
    const QString chosen = home.filePath(QStringLiteral("미분.pdf"));
    EXPECT_EQ(saved([&](QObject *open) {
        EXPECT_EQ(open->property("fileMode").toInt(), 2) << "a save, not an open";
        EXPECT_EQ(open->property("selectedFile").toUrl(),
            QUrl::fromLocalFile(home.filePath(QStringLiteral("Tavoni_상세노트_미분.pdf"))));
        EXPECT_EQ(open->property("defaultSuffix").toString(), QStringLiteral("pdf"));
        EXPECT_EQ(open->property("nameFilters").toStringList(),
            QStringList { QStringLiteral("지원하는 파일 (*.pdf *.PDF)") });
        EXPECT_TRUE(spinUntil([&] { return shownWithText(QStringLiteral(u"저장")) != nullptr; }))
            << "Qt's own dialog offers to open";
        EXPECT_TRUE(shownWithText(QStringLiteral(u"취소")));
        EXPECT_FALSE(shownWithText(QStringLiteral("Open")));
        // `invokeMethod` looks the method up by its argument types, so the URL has to be wrapped
        // in a `QVariant` to match `finished`.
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

// The current row of the dialog: the highlighted text on the accent and on the pale tint the dialog lays over it.
TEST_F(FilePickerDialogUiTest, theDialogsHighlightedTextReadsWellOnItsHighlight)
{
    picked({ QStringLiteral("mp3") }, [&](QObject *open) {
        QQuickItem *title = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (title = shownWithText(QStringLiteral(u"강의 파일 선택"))) != nullptr; }));
        // The palette is read from an item shown in the dialog, so the colours are the ones that
        // reached it and not just those set on the window.
        const QObject *colors = title ? title->property("palette").value<QObject *>() : nullptr;
        EXPECT_TRUE(colors);
        if (colors) {
            const QColor highlight = colors->property("highlight").value<QColor>();
            const QColor text = colors->property("highlightedText").value<QColor>();
            const QColor light = colors->property("light").value<QColor>();
            EXPECT_EQ(highlight, AppColors::accent());
            // 4.5 is the least contrast the accessibility guidelines ask for text of normal size
            // at level AA.
            EXPECT_GE(contrast(text, highlight), 4.5);
            EXPECT_GE(contrast(text, blended(light, highlight, 0.15)), 4.5);
        }
        QMetaObject::invokeMethod(open, "reject");
    });
}

// The dialog never opens in the program's working folder: at home first, then where the user last found a file.
TEST_F(FilePickerDialogUiTest, theDialogStartsAtHomeThenInTheFolderOfTheLastPick)
{
    const QString lectures = home.filePath(QStringLiteral("강의 녹음"));
    ASSERT_TRUE(QDir().mkpath(lectures));
    const QString file = lectures + QStringLiteral("/1강.mp3");
    // The temporary `QFile` closes at the end of the statement and leaves an empty file on disk.
    QFile(file).open(QIODevice::WriteOnly);

    // Checks the starting folder of one dialog, then accepts `pick` or, without one, cancels.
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
    // This accepted pick moves the starting folder from home to `lectures`. Two cancelled picks
    // follow: the first sees the move, the second sees that a cancel did not undo it.
    const std::optional<PickedFile> first = startsIn(home.path(), file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, file);
    EXPECT_EQ(startsIn(lectures, std::nullopt), std::nullopt) << "a cancelled pick moves nothing";
    EXPECT_EQ(startsIn(lectures, std::nullopt), std::nullopt);

    // The folder goes after it was remembered, so its existence has to be checked when a dialog
    // opens, not when the pick is stored.
    ASSERT_TRUE(QDir(lectures).removeRecursively());
    EXPECT_EQ(startsIn(home.path(), std::nullopt), std::nullopt) << "a folder gone since opens at home";
}

TEST(FilePickerDialog, aPickAnswersTheFileNameAndOnlyALocalPath)
{
    EXPECT_EQ(DialogFilePicker::pickedFrom(QUrl::fromLocalFile(QStringLiteral("/home/me/a.b.mp3"))),
        (PickedFile { QStringLiteral("a.b.mp3"), QStringLiteral("/home/me/a.b.mp3") }));
    // A remote URL still yields a name but an empty path, whereas an empty URL yields no pick at
    // all. Code that uses a pick must therefore look at the path too.
    EXPECT_EQ(DialogFilePicker::pickedFrom(QUrl(QStringLiteral("sftp://host/share/a.mp3"))),
        (PickedFile { QStringLiteral("a.mp3"), QString() }))
        << "a remote pick has no path to copy from";
    EXPECT_EQ(DialogFilePicker::pickedFrom(QUrl()), std::nullopt);
}

} // namespace
} // namespace tavoni
