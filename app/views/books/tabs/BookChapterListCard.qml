import QtQuick
import Tavoni.App

// A chapter in the notes tab's list: its title and first page, then its gist when done, else where its notes
// stand. Only a done chapter's card opens its page.
BookBlock {
    id: card

    required property string bookId
    required property int chapterNo
    required property string title
    required property int firstPage
    required property int chapterState
    required property bool offersRetry
    required property string gist
    property BookPageLinks pageLinks: null

    readonly property bool done: card.chapterState === BookChapterState.Done

    signal entered
    signal retryRequested

    objectName: "book-chapter-" + card.chapterNo

    underlay: AppTapHandler {
        enabled: card.done
        onTapped: card.entered()
    }

    CardTitleRow {
        width: parent.width
        title: card.title
        trailing: [
            BookPageText {
                anchors.verticalCenter: parent.verticalCenter
                bookId: card.bookId
                page: card.firstPage
                format: BookPageFormat.ChapterHead
            },
            Item {
                width: 4
                height: 1
                visible: card.done
            },
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: card.done
                text: AppIcons.chevronRight
                font.family: AppIcons.family
                font.pixelSize: 18
                color: AppColors.textSecondary
            }
        ]
    }

    Item {
        width: 1
        height: 8
    }

    BookMarkdown {
        width: parent.width
        visible: card.done && card.gist !== ""
        text: card.done ? card.gist : ""
        pageLinks: card.pageLinks
    }

    BookChapterStatus {
        width: parent.width
        visible: !card.done
        chapterNo: card.chapterNo
        chapterState: card.chapterState
        offersRetry: card.offersRetry
        onRetryRequested: card.retryRequested()
    }
}
