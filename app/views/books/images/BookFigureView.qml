import QtQuick
import Tavoni.App

// One figure of a chapter's notes, the full width it is given: the server's crop of it, or the page image cut down
// to the figure's box, with rounded corners and 8 px above and below. A tap opens the figure's page. A figure too
// thin to show takes no space.
Item {
    id: view

    required property string bookId
    required property int chapterNo
    // As `bookFigureValue` gives it.
    required property var figure

    readonly property alias controller: figureState

    signal openPage(int page)

    implicitHeight: figureState.shown ? figureState.boxHeight + 16 : 0
    visible: figureState.shown

    BookFigureState {
        id: figureState
        bookId: view.bookId
        chapterNo: view.chapterNo
        figure: view.figure
        boxWidth: view.width
        pixelRatio: Screen.devicePixelRatio
    }

    Rectangle {
        id: box
        y: 8
        width: view.width
        height: figureState.boxHeight
        radius: 8
        clip: true
        color: "white"

        // A page cut: the page drawn at its full size P, moved so the figure's box lands in this one.
        SizedImage {
            objectName: figureState.hasCrop ? "fig-file-" + figureState.retry : "fig-" + figureState.retry
            x: figureState.hasCrop ? 0 : figureState.offsetX
            y: figureState.hasCrop ? 0 : figureState.offsetY
            width: figureState.hasCrop ? box.width : figureState.pageWidth
            height: figureState.hasCrop ? box.height : figureState.pageHeight
            source: figureState.source
            onStatusReported: status => figureState.reportStatus(status)
            onAspectReported: aspect => figureState.reportAspect(aspect)
        }

        ImageLoadingBox {
            anchors.fill: parent
            visible: figureState.status === BookImageStatus.Loading
        }

        Rectangle {
            objectName: "figure-error-box"
            anchors.fill: parent
            visible: figureState.status === BookImageStatus.Failed
            color: "#F2F2F2"

            AppButton {
                objectName: "figureRetry"
                anchors.centerIn: parent
                scale: Math.min(1, parent.width / Math.max(1, implicitWidth),
                                parent.height / Math.max(1, implicitHeight))
                variant: AppButtonVariant.Ghost
                text: "쪽 그림을 불러오지 못했어요 · 다시 시도"
                onClicked: figureState.retryFigure()
            }
        }

        AppTapHandler {
            enabled: figureState.status !== BookImageStatus.Failed
            onTapped: view.openPage(figureState.pageNo)
        }
    }
}
