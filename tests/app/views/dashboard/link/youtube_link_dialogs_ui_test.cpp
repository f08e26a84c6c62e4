/*
 * Runs the two dialogs of the video link flow in a QML window: the one that asks for a link and
 * the preview that asks for a folder and a start. Each dialog is a coroutine that answers when it
 * closes; a small coroutine in the fixture waits for it and stores the answer where the test can
 * poll it. Tests find the popup's items by name, act with clicks, keys or a composing input
 * context, and wait for the stored answer. Clipboard and lifecycle are fakes lent to the window's
 * container, while the thumbnail comes from a fake backend.
 */
#include "app/navigation/app_lifecycle.h"
#include "app/views/dashboard/link/youtube_link_dialogs.h"
#include "tests/app/widgets/composing_context.h"
#include "tests/app/widgets/folder_library_window.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/qt_printers.h"

#include <QBuffer>
#include <QImage>

#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

const QString videoLink = QStringLiteral("https://youtu.be/abcdefghijk?t=42");

/// What the link dialog reads and follows: a clipboard and a lifecycle the test holds.
struct DialogNeighbours
{
    test::FakeClipboard clipboard;
    ManualAppLifecycle lifecycle;
};

// The two dialogs of the video link flow over an offscreen window, with the folders of the fake library: the default
// folder and "물리학" (f1).
class YoutubeLinkDialogsUiTest : protected DialogNeighbours, protected test::FolderLibrary, public test::WidgetWindow
{
public:
    YoutubeLinkDialogsUiTest()
        : WidgetWindow(served())
    {
        addFolder("f-default", "강의함", true);
        addFolder("f1", "물리학");
        copyFolders();
        load("Item { objectName: \"screen\"; anchors.fill: parent }", QSize(900, 720));
    }

    state::Overrides served()
    {
        state::Overrides run = overrides();
        run.with(clipboardProvider, [this](state::Ref &) { return state::Service<Clipboard>::borrowing(&clipboard); })
            .with(appLifecycleProvider,
                [this](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(&lifecycle); });
        return run;
    }

    void openLinkDialog()
    {
        // An answer left from an earlier dialog would end the next wait at once.
        link.reset();
        asking = takeLink(showYoutubeUrlDialog(find("screen"), &container), &link);
        ASSERT_TRUE(openedPopupItem("youtubeLinkField"));
    }

    void openPreviewDialog(qint64 seconds, QString thumbnail = QString())
    {
        choice.reset();
        const YoutubePreview preview { QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"),
            QStringLiteral(
                "미분 기초: 극한에서 도함수까지, 처음 배우는 사람을 위한 긴 강의 제목이 두 줄을 넘어가는 경우"),
            QStringLiteral("수학 채널"), seconds, std::move(thumbnail) };
        asking = takeChoice(showYoutubePreviewDialog(find("screen"), preview), &choice);
        ASSERT_TRUE(openedPopupItem("youtubePreviewTitle"));
    }

    // Parameters are taken by value, as the coroutine outlives the call and keeps them in its
    // frame; the target of the pointer has to live until the dialog answers.
    static QCoro::Task<void> takeLink(
        QCoro::Task<std::optional<QString>> asked, std::optional<std::optional<QString>> *into)
    {
        *into = co_await std::move(asked);
    }

    static QCoro::Task<void> takeChoice(
        QCoro::Task<std::optional<YoutubeIngestChoice>> asked, std::optional<std::optional<YoutubeIngestChoice>> *into)
    {
        *into = co_await std::move(asked);
    }

    // The popup's item that holds `member`.
    static QQuickItem *popupOf(QQuickItem *member)
    {
        // Climbs until the parent is the window's overlay, where open popups hang. Without an
        // overlay above, the topmost ancestor comes back, and a null member gives null.
        QQuickItem *popup = member;
        while (popup && popup->parentItem() && !popup->parentItem()->inherits("QQuickOverlay"))
            popup = popup->parentItem();
        return popup;
    }

    // The item named `name` inside the popup that holds `member`.
    static QQuickItem *besides(QQuickItem *member, const char *name) { return findIn(popupOf(member), name); }

    // Every visible item named `name` in the preview dialog.
    QList<QQuickItem *> allInPreview(const char *name) const
    {
        // Walks the popup's item tree level by level, because a lookup by name would give just one
        // match and the chips share one name. A null start is skipped and leaves the result empty.
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending { popupOf(findInWindow("youtubePreviewTitle")) };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item)
                continue;
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                found.append(item);
            pending.append(item->childItems());
        }
        return found;
    }

    QQuickItem *linkField() const { return findInWindow("youtubeLinkField"); }
    QQuickItem *linkButton(const char *name) const { return besides(linkField(), name); }
    QQuickItem *previewItem(const char *name) const { return besides(findInWindow("youtubePreviewTitle"), name); }

    std::optional<QCoro::Task<void>> asking;
    // The outer optional is empty while the dialog is open; the inner one is empty when it closed
    // without a link.
    std::optional<std::optional<QString>> link;
    std::optional<std::optional<YoutubeIngestChoice>> choice;
};

TEST_F(YoutubeLinkDialogsUiTest, theLinkDialogFillsItselfFromTheClipboardAndAnswersTheLink)
{
    clipboard.content = videoLink;
    openLinkDialog();

    ASSERT_TRUE(spinUntil([this] { return linkField()->property("text").toString() == videoLink; }));
    EXPECT_EQ(linkField()->property("cursorPosition").toInt(), videoLink.size());
    EXPECT_EQ(linkButton("dialogTitle")->property("text").toString(), QStringLiteral("유튜브 링크 정리"));
    EXPECT_FALSE(linkButton("youtubeLinkError")->isVisible());
    EXPECT_TRUE(linkButton("dialogAction1")->isEnabled());
    saveScreenshot("youtube-link-dialog");

    click(linkButton("dialogAction1"));

    ASSERT_TRUE(spinUntil([this] { return link.has_value(); }));
    EXPECT_EQ(*link, videoLink);
}

TEST_F(YoutubeLinkDialogsUiTest, aTextThatIsNoLinkShowsTheLineOnlyAfterEnterAndAPasteReplacesIt)
{
    openLinkDialog();
    linkField()->forceActiveFocus();
    type("youtu.be/abcdefghijk?t=42");
    EXPECT_FALSE(linkButton("dialogAction1")->isEnabled());
    EXPECT_FALSE(linkButton("youtubeLinkError")->isVisible());

    // Return still submits while the button is disabled, and that is what brings the line up.
    press(Qt::Key_Return);

    EXPECT_TRUE(linkButton("youtubeLinkError")->isVisible());
    EXPECT_FALSE(link.has_value());
    saveScreenshot("youtube-link-dialog-error");

    clipboard.content = QStringLiteral("  ") + videoLink;
    click(linkButton("youtubeLinkPaste"));

    ASSERT_TRUE(spinUntil([this] { return linkField()->property("text").toString() == videoLink; }));
    EXPECT_FALSE(linkButton("youtubeLinkError")->isVisible());
    EXPECT_TRUE(linkButton("dialogAction1")->isEnabled());
    // Return goes to the focused item, so the field is given the focus again after the click on
    // the paste button.
    linkField()->forceActiveFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return link.has_value(); }));
    EXPECT_EQ(*link, videoLink);
}

TEST_F(YoutubeLinkDialogsUiTest, aLastCharacterStillBeingComposedEnablesNextAndIsPartOfTheLink)
{
    // An input method can leave the last character uncommitted, and then it is not yet in the
    // field's text property. This context stands in for one, with a committed part and a composed
    // character.
    test::ComposingContext context(&window);
    openLinkDialog();
    linkField()->forceActiveFocus();
    // Only the last character makes it a link of the video's site.
    context.type(QStringLiteral("https://youtu.b"), QStringLiteral("e"));
    test::drainEvents();
    EXPECT_TRUE(linkButton("dialogAction1")->isEnabled()) << "the composition alone enables it";

    // The click has to hand over the composed character as well: the answer ends with it.
    click(linkButton("dialogAction1"));

    ASSERT_TRUE(spinUntil([this] { return link.has_value(); }));
    EXPECT_EQ(*link, QStringLiteral("https://youtu.be"));
}

TEST_F(YoutubeLinkDialogsUiTest, aTapBesideTheLinkDialogClosesItWithoutALink)
{
    openLinkDialog();

    click(QPoint(8, 8));

    ASSERT_TRUE(spinUntil([this] { return link.has_value(); }));
    EXPECT_EQ(*link, std::nullopt);
}

TEST_F(YoutubeLinkDialogsUiTest, aVideoOverTheLimitGetsTheNoticeNoFoldersAndNoStart)
{
    // 3 h 30 min is 10800 + 1800 = 12600 s, so this is one second over the limit.
    openPreviewDialog(12601);

    EXPECT_TRUE(previewItem("youtubePreviewNotice")->isVisible());
    EXPECT_EQ(previewItem("youtubePreviewNoticeText")->property("text").toString(),
        QStringLiteral("3시간 30분까지만 정리할 수 있어요"));
    EXPECT_FALSE(previewItem("youtubePreviewFolders")->isVisible());
    EXPECT_FALSE(previewItem("dialogAction1")->isEnabled());
    saveScreenshot("youtube-preview-too-long");

    click(previewItem("dialogAction1"));
    // Gives a wrong answer time to arrive before the check that there is none.
    test::drainEvents();
    EXPECT_FALSE(choice.has_value());
    click(previewItem("dialogAction0"));
    ASSERT_TRUE(spinUntil([this] { return choice.has_value(); }));
    EXPECT_EQ(*choice, std::nullopt);
}

TEST_F(YoutubeLinkDialogsUiTest, thePreviewStartsIntoTheChosenFolderWithItsThumbnailFetchedWithoutTheAppsHeaders)
{
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0x3b, 0x82, 0xf6));
    // The picture is encoded in memory so that the fake backend can serve a genuine PNG, which the
    // image item has to decode before it reports ready.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    fakebackend::Reply served;
    served.body = png.data().toStdString();
    served.contentType = "image/png";
    server->backend.on("GET", "/thumbs/abcdefghijk.png", served);
    const QString thumbnail
        = QString::fromStdString(server->backend.baseUrl()) + QStringLiteral("/thumbs/abcdefghijk.png");

    openPreviewDialog(1830, thumbnail);

    QQuickItem *image = previewItem("youtubeThumbnailImage");
    // Once the image is ready the request has been made, so the recorded ones can be counted
    // without a race.
    ASSERT_TRUE(spinUntil([image] { return image->property("status").toInt() == 1; })); // Image.Ready
    const auto fetched = server->backend.requestsTo("GET", "/thumbs/abcdefghijk.png");
    ASSERT_EQ(fetched.size(), 1u);
    // Neither header may go along, since a thumbnail's server need not be the app's own.
    EXPECT_EQ(fetched.front().header("Authorization"), std::nullopt);
    EXPECT_EQ(fetched.front().header("X-App-Version"), std::nullopt);
    // 1830 s is 30 min 30 s; only the full minutes are shown.
    EXPECT_EQ(previewItem("youtubePreviewDetails")->property("text").toString(), QStringLiteral("수학 채널 · 30분"));
    EXPECT_FALSE(previewItem("youtubePreviewNotice")->isVisible());
    QQuickItem *physics = nullptr;
    // Chips stand on the create chip until the row lays them out.
    ASSERT_TRUE(spinUntil([&] {
        for (QQuickItem *chip : allInPreview("folderChip")) {
            if (chip->property("label").toString() == QStringLiteral("물리학") && chip->x() > 0)
                physics = chip;
        }
        return physics != nullptr;
    }));
    click(physics);
    saveScreenshot("youtube-preview");

    click(previewItem("dialogAction1"));

    ASSERT_TRUE(spinUntil([this] { return choice.has_value(); }));
    EXPECT_EQ(*choice, (YoutubeIngestChoice { QStringLiteral("f1") }));
}

TEST_F(YoutubeLinkDialogsUiTest, aThumbnailThatIsNoWebLinkLeavesTheGreyBox)
{
    // A file address is not loaded: the source stays empty, and the dialog can still be used. The
    // length of 0 s does not count as over the limit.
    openPreviewDialog(0, QStringLiteral("file:///etc/hostname"));

    EXPECT_EQ(previewItem("youtubeThumbnailImage")->property("source").toUrl(), QUrl());
    EXPECT_TRUE(previewItem("dialogAction1")->isEnabled());
    EXPECT_TRUE(previewItem("youtubePreviewFolders")->isVisible());
    click(previewItem("dialogAction1"));
    ASSERT_TRUE(spinUntil([this] { return choice.has_value(); }));
    // No chip was clicked, so the answer equals a default-made choice.
    EXPECT_EQ(*choice, YoutubeIngestChoice {});
}

} // namespace
} // namespace tavoni
