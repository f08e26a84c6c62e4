pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The notes tab of a book: its chapters as cards, a done chapter opening as its own page that slides in over the
// list, and the contents drawer. The state, the jumps and the retries live in `BookNotesController`.
Item {
    id: tab

    required property string bookId

    readonly property BookNotesController controller: notes

    BookNotesController {
        id: notes
        objectName: "bookNotesState"
        lectureId: tab.bookId
        tab: tab
        list: notes.body === BookNotesBody.Chapters ? chapterList : null
    }

    TabTopListener {
        lectureId: tab.bookId
        target: TabTopTarget.Notes
        onTop: notes.goToTop()
    }

    AppLoadingPlaceholder {
        objectName: "bookNotesLoading"
        anchors.fill: parent
        visible: notes.body === BookNotesBody.Loading
        message: "상세노트를 불러오는 중..."
    }

    AppErrorBanner {
        objectName: "bookNotesFailed"
        anchors.fill: parent
        visible: notes.body === BookNotesBody.Failed
        centered: true
        message: "상세노트를 불러오지 못했어요."
        actionHandler: () => notes.reloadManifest()
    }

    AppEmptyState {
        objectName: "bookNotesEmpty"
        anchors.fill: parent
        visible: notes.body === BookNotesBody.Empty
        title: "아직 정리된 장이 없어요"
        message: "PDF 정리가 끝나면 장마다 정리가 여기 나와요."
        animate: true
    }

    SlidingTabStack {
        anchors.fill: parent
        visible: notes.body === BookNotesBody.Chapters
        index: notes.pageOpen ? 1 : 0
        duration: 350

        Rectangle {
            color: "#F2F2F2"

            ListView {
                id: chapterList
                objectName: "bookChapterList"
                anchors.fill: parent
                clip: true
                topMargin: 12
                bottomMargin: 16
                model: notes.chapters

                delegate: Item {
                    id: row

                    required property int chapterNo
                    required property string title
                    required property int firstPage
                    required property int chapterState
                    required property bool offersRetry
                    required property string gist

                    readonly property real gutter: row.WideReadingScope.sideGutter(row.width)

                    width: ListView.view.width
                    implicitHeight: card.implicitHeight + 12

                    BookChapterListCard {
                        id: card
                        x: row.gutter
                        width: row.width - 2 * row.gutter
                        bookId: tab.bookId
                        chapterNo: row.chapterNo
                        title: row.title
                        firstPage: row.firstPage
                        chapterState: row.chapterState
                        offersRetry: row.offersRetry
                        gist: row.gist
                        pageLinks: notes.linksFor(row.chapterNo)
                        onEntered: notes.enterChapter(row.chapterNo)
                        onRetryRequested: notes.retryChapter(row.chapterNo)
                    }
                }
            }
        }

        Rectangle {
            color: "#F2F2F2"

            OrderedSlideSwitcher {
                id: pageSlot
                anchors.fill: parent
                order: notes.shownIndex
                animate: notes.slides
                duration: 350
                child: notes.shownIndex >= 0 ? chapterPage : null
            }
        }
    }

    Component {
        id: chapterPage

        BookChapterPage {
            bookId: tab.bookId
            controller: notes
            Component.onCompleted: chapterNo = notes.shownChapter
        }
    }

    TocDrawerShell {
        anchors.fill: parent
        open: notes.tocOpen
        onCloseRequested: notes.closeToc()

        BookTocPanel {
            objectName: "bookNotesToc"
            anchors.fill: parent
            visible: notes.tocBuilt
            bookId: tab.bookId
            model: notes.tocBuilt ? notes.chapters : null
            onPicked: (chapterNo, sectionIndex) => notes.pickToc(chapterNo, sectionIndex)
        }
    }
}
