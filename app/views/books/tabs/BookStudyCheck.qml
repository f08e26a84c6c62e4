pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The at-a-glance tab of a book: the lead text of a book of several chapters, and the self-check questions by
// chapter, each with a tick that is kept and synced and a fold that shows its answer while the tab lives. The state
// lives in `BookStudyCheckController`, the ticks in `StudyCheckSync` under the book's id.
BookOpenedOnDraw {
    id: view

    readonly property BookStudyCheckController controller: glance
    readonly property real gutter: view.WideReadingScope.sideGutter(view.width)

    tab: BookView.Glance
    ready: glance.ready

    StudyCheckSync {
        id: sync
        objectName: "bookStudyCheckSync"
        lectureId: view.bookId
        shown: view.ShownScope.shown && view.visible
    }

    BookStudyCheckController {
        id: glance
        objectName: "bookStudyCheckState"
        lectureId: view.bookId
        tab: view
        checked: sync.checked
    }

    TabTopListener {
        lectureId: view.bookId
        target: TabTopTarget.Glance
        onTop: TabTopGlide.glideToTop(view)
    }

    Rectangle {
        anchors.fill: parent
        visible: glance.body === BookStudyCheckBody.Cards
        color: "#F2F2F2"
    }

    AppLoadingPlaceholder {
        objectName: "bookStudyCheckLoading"
        anchors.fill: parent
        visible: glance.body === BookStudyCheckBody.Loading
        message: "PDF 정리를 불러오는 중..."
    }

    AppErrorBanner {
        objectName: "bookStudyCheckFailed"
        anchors.fill: parent
        visible: glance.body === BookStudyCheckBody.ManifestFailed || glance.body === BookStudyCheckBody.OverviewFailed
        centered: true
        message: glance.body === BookStudyCheckBody.ManifestFailed ? "PDF 정리를 불러오지 못했어요."
                                                                  : "한눈에 보기를 불러오지 못했어요."
        actionHandler: () => glance.retry()
    }

    AppEmptyState {
        objectName: "bookStudyCheckEmpty"
        anchors.fill: parent
        visible: glance.body === BookStudyCheckBody.Empty
        title: "한눈에 보기를 만들지 못했어요"
        message: "상세노트와 원문에서 내용을 볼 수 있어요."
        animate: true
    }

    Flickable {
        objectName: "bookStudyCheckScroll"
        anchors.fill: parent
        visible: glance.body === BookStudyCheckBody.Cards
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: view.gutter
            width: view.width - 2 * view.gutter
            topPadding: 12
            bottomPadding: 16

            BookBlock {
                objectName: "book-overview-card"
                width: parent.width
                visible: glance.overviewCard

                CardTitleRow {
                    width: parent.width
                    title: "한눈에"
                }

                Item {
                    width: 1
                    height: 8
                }

                BookMarkdown {
                    width: parent.width
                    text: glance.lead
                    bulletGap: 8
                    selectable: true
                    majorsAsSubheadings: true
                    pageLinks: glance.pageLinks
                }
            }

            Item {
                width: 1
                height: 12
                visible: glance.overviewCard
            }

            BookBlock {
                id: checkCard
                objectName: "book-self-check-card"
                width: parent.width
                visible: glance.checkCard

                CardTitleRow {
                    width: parent.width
                    title: "스스로 점검"
                }

                Text {
                    width: parent.width
                    topPadding: 8
                    bottomPadding: 8
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: "안 보고 답할 수 있는지 확인하고, 탭하면 정답이 펼쳐져요."
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                }

                Repeater {
                    model: glance.rows

                    delegate: BookSelfCheckRowView {
                        required property bookSelfCheckRow row

                        width: checkCard.contentWidth
                        entry: row
                        pageLinks: glance.pageLinks
                        onTickTapped: sync.toggleChecked(row.index)
                        onFoldTapped: glance.toggleOpen(row.index)
                    }
                }
            }
        }
    }
}
