pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The key points tab of a book: one card with each chapter's key points under a heading that leads to the chapter's
// notes, and the contents of those chapters, whose pick glides the card to a heading. The state lives in
// `BookKeyPointsController`.
BookOpenedOnDraw {
    id: view

    readonly property BookKeyPointsController controller: keyPoints
    readonly property real gutter: view.WideReadingScope.sideGutter(view.width)

    tab: BookView.KeyPoints
    ready: keyPoints.ready

    BookKeyPointsController {
        id: keyPoints
        objectName: "bookKeyPointsState"
        lectureId: view.bookId
        tab: view
    }

    TabTopListener {
        lectureId: view.bookId
        target: TabTopTarget.KeyPoints
        onTop: TabTopGlide.glideToTop(view)
    }

    Rectangle {
        anchors.fill: parent
        visible: keyPoints.body === BookKeyPointsBody.Card
        color: "#F2F2F2"
    }

    AppLoadingPlaceholder {
        objectName: "bookKeyPointsLoading"
        anchors.fill: parent
        visible: keyPoints.body === BookKeyPointsBody.Loading
        message: "PDF 정리를 불러오는 중..."
    }

    AppErrorBanner {
        objectName: "bookKeyPointsFailed"
        anchors.fill: parent
        visible: keyPoints.body === BookKeyPointsBody.Failed
        centered: true
        message: "핵심요약을 불러오지 못했어요."
        actionHandler: () => keyPoints.retry()
    }

    Flickable {
        objectName: "bookKeyPointsScroll"
        anchors.fill: parent
        visible: keyPoints.body === BookKeyPointsBody.Card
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
                id: card
                objectName: "book-key-points-card"
                width: parent.width

                CardTitleRow {
                    width: parent.width
                    title: "핵심요약"
                }

                Item {
                    width: 1
                    height: 8
                }

                Repeater {
                    model: keyPoints.parts

                    delegate: Column {
                        id: partItem

                        required property bookKeyPointsPart part

                        objectName: "bookKeyPointsPart"
                        width: card.contentWidth

                        BookBlockDivider {
                            objectName: "bookKeyPointsDivider"
                            width: parent.width
                            visible: partItem.part.divider
                        }

                        Item {
                            objectName: "bookKeyPointsHeading"
                            width: parent.width
                            visible: partItem.part.label !== ""
                            implicitHeight: partItem.part.linkedChapter >= 0 ? linkRow.implicitHeight
                                                                             : plainHeading.implicitHeight
                            ScrollAnchor.anchorId: partItem.part.anchorChapter >= 0 ? partItem.part.anchorChapter
                                                                                    : undefined
                            ScrollAnchor.registry: keyPoints.headings

                            BookChapterLinkRow {
                                id: linkRow
                                objectName: "bookKeyPointsLink"
                                width: parent.width
                                visible: partItem.part.linkedChapter >= 0
                                label: partItem.part.label
                                onTapped: keyPoints.openChapter(partItem.part.linkedChapter)
                            }
                            ReadingText {
                                id: plainHeading
                                width: parent.width
                                visible: partItem.part.linkedChapter < 0
                                topPadding: 4
                                bottomPadding: 4
                                plainText: partItem.part.label
                                role: "subheading"
                            }
                        }

                        Item {
                            width: 1
                            height: 4
                        }

                        BookMarkdown {
                            width: parent.width
                            text: partItem.part.md
                            bulletGap: 8
                            selectable: true
                            pageLinks: keyPoints.pageLinks
                        }
                    }
                }
            }
        }
    }

    TocDrawerShell {
        anchors.fill: parent
        open: keyPoints.tocOpen
        onCloseRequested: keyPoints.closeToc()

        BookTocPanel {
            objectName: "bookKeyPointsToc"
            anchors.fill: parent
            visible: keyPoints.tocBuilt
            bookId: view.bookId
            showSections: false
            model: keyPoints.tocBuilt ? keyPoints.tocChapters : null
            onPicked: chapterNo => keyPoints.pickToc(chapterNo)
        }
    }
}
