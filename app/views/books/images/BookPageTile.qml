import QtQuick
import Tavoni.App

// One PDF page of a book on white: the small image, the large one over it while zoomed in, and a strip at the bottom
// on pages the server could not read. Given no height it takes the page's aspect, the stored one or an upright
// A-series page until an image reports the real one; every tile of a view shares `aspects`.
Item {
    id: tile

    required property string bookId
    required property int pageNo
    required property AspectStore aspects
    property bool showLarge: false
    // The logical width the large image decodes at.
    property real largeWidth: width

    readonly property alias controller: tileState

    // After a tile stored a new aspect for its page and laid out with it.
    signal aspectStored

    implicitHeight: width / tileState.aspect

    BookPageTileState {
        id: tileState
        bookId: tile.bookId
        pageNo: tile.pageNo
        aspects: tile.aspects
        smallWidth: tile.width
        largeWidth: tile.showLarge ? tile.largeWidth : 0
        onAspectStored: tile.aspectStored()
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    SizedImage {
        objectName: "small-" + tileState.retry
        anchors.fill: parent
        source: tileState.smallSource
        showStatus: true
        canRetry: true
        onRetryRequested: tileState.retryImage()
        onAspectReported: aspect => tileState.reportAspect(aspect)
    }

    // While it loads or after it failed, the small image below stays in sight.
    SizedImage {
        objectName: "large-" + tileState.retry
        anchors.fill: parent
        visible: tile.showLarge
        source: tileState.largeSource
        overlay: true
        onAspectReported: aspect => tileState.reportAspect(aspect)
    }

    Rectangle {
        objectName: "bookPageUnreadable"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: unreadableText.implicitHeight + 12
        visible: tileState.unreadable
        color: Qt.rgba(1, 1, 1, 0.9)

        Text {
            id: unreadableText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            text: "이 쪽은 글을 읽지 못했어요"
            font.pixelSize: 12
            color: AppColors.textSecondary
        }
    }
}
