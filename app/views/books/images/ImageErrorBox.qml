import QtQuick
import Tavoni.App

// The light grey box of a book image that failed to load: the retry as a text button, or a document icon where
// nothing can be retried. The failure's own message is never shown.
Rectangle {
    id: box

    property bool canRetry: false

    signal retryRequested

    color: "#F2F2F2"

    AppButton {
        objectName: "bookImageRetry"
        anchors.centerIn: parent
        visible: box.canRetry
        // Scaled down, never up, to fit a small box.
        scale: Math.min(1, box.width / Math.max(1, implicitWidth), box.height / Math.max(1, implicitHeight))
        variant: AppButtonVariant.Ghost
        text: "쪽 그림을 불러오지 못했어요 · 다시 시도"
        onClicked: box.retryRequested()
    }

    Text {
        anchors.centerIn: parent
        visible: !box.canRetry
        text: AppIcons.notes
        font.family: AppIcons.family
        font.pixelSize: 24
        color: "#9E9E9E"
    }
}
