import QtQuick
import Tavoni.App

// A spinner with a message, centred in the area it is given. `inline` shows the spinner alone in a square of
// side `size`.
Item {
    id: placeholder

    property string message
    property real spinnerSize: 32
    property bool inline: false
    property real size: 24

    implicitWidth: inline ? size : column.implicitWidth
    implicitHeight: inline ? size : column.implicitHeight

    AppSpinner {
        objectName: "loadingSpinner"
        visible: placeholder.inline
        width: placeholder.size
        height: placeholder.size
        strokeWidth: 2
        running: visible
    }

    Column {
        id: column
        visible: !placeholder.inline
        anchors.centerIn: parent
        spacing: 16

        AppSpinner {
            objectName: "loadingSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            width: placeholder.spinnerSize
            height: placeholder.spinnerSize
            strokeWidth: 2.5
            running: column.visible
        }
        Text {
            objectName: "loadingMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.message
            textFormat: Text.PlainText
            font: AppTypography.caption.font
            lineHeightMode: AppTypography.caption.lineHeightMode
            lineHeight: AppTypography.caption.qmlLineHeight
            color: AppTypography.caption.color
        }
    }
}
