import QtQuick
import Tavoni.App

// One chapter's page in the notes tab: its card (title, first page, the gist in bold and the notes when done, else
// where they stand), then buttons to the chapters before and after. A scroll by hand voids a jump still waiting.
Flickable {
    id: page

    required property string bookId
    required property BookNotesController controller
    // Set once when the page is made: a page sliding out keeps its chapter.
    property int chapterNo: -1

    readonly property var chapter: {
        page.controller.revision;
        return page.controller.chapterData(page.chapterNo);
    }
    readonly property bool done: page.chapter.chapterState === BookChapterState.Done
    readonly property real gutter: page.WideReadingScope.sideGutter(page.width)

    objectName: "book-chapter-page-" + page.chapterNo
    clip: true
    contentWidth: width
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds
    onMovementStarted: page.controller.cancelPlacement()

    Column {
        id: column
        x: page.gutter
        width: page.width - 2 * page.gutter
        topPadding: 8
        bottomPadding: 24

        Item {
            width: 0
            height: 0
            ScrollAnchor.anchorId: page.chapterNo + "#head"
            ScrollAnchor.registry: page.controller.anchorRegistry
        }

        BookBlock {
            width: parent.width

            CardTitleRow {
                width: parent.width
                title: page.chapter.title ?? ""
                trailing: [
                    BookPageText {
                        anchors.verticalCenter: parent.verticalCenter
                        bookId: page.bookId
                        page: page.chapter.firstPage ?? 0
                        format: BookPageFormat.ChapterHead
                    }
                ]
            }

            Item {
                width: 1
                height: 8
            }

            BookMarkdown {
                width: parent.width
                visible: page.done && (page.chapter.gist ?? "") !== ""
                text: page.done && page.chapter.gist ? "**" + page.chapter.gist.trim() + "**" : ""
                pageLinks: page.controller.linksFor(page.chapterNo)
            }

            BookChapterBody {
                width: parent.width
                visible: page.done
                bookId: page.bookId
                chapterNo: page.chapterNo
                controller: page.controller
            }

            BookChapterStatus {
                width: parent.width
                visible: !page.done
                chapterNo: page.chapterNo
                chapterState: page.chapter.chapterState ?? BookChapterState.Waiting
                offersRetry: page.chapter.offersRetry ?? false
                onRetryRequested: page.controller.retryChapter(page.chapterNo)
            }
        }

        Item {
            width: 1
            height: 16
        }

        Row {
            width: parent.width
            spacing: 8

            Item {
                width: (parent.width - 8) / 2
                height: previousButton.implicitHeight

                AppButton {
                    id: previousButton
                    objectName: "bookPreviousChapter"
                    width: parent.width
                    visible: page.chapter.hasPrevious ?? false
                    variant: AppButtonVariant.Outlined
                    text: "← " + (page.chapter.previousTitle ?? "")
                    onClicked: page.controller.enterChapter(page.chapter.previousNo)
                }
            }
            Item {
                width: (parent.width - 8) / 2
                height: nextButton.implicitHeight

                AppButton {
                    id: nextButton
                    objectName: "bookNextChapter"
                    width: parent.width
                    visible: page.chapter.hasNext ?? false
                    variant: AppButtonVariant.Outlined
                    text: (page.chapter.nextTitle ?? "") + " →"
                    onClicked: page.controller.enterChapter(page.chapter.nextNo)
                }
            }
        }
    }
}
