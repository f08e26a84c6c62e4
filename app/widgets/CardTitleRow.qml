import QtQuick
import Tavoni.App

// The heading row of a note card: a green bar and the title, then the trailing elements in order.
Item {
    id: row

    required property string title
    // Elements shown at the end of the row, in order.
    property alias trailing: trailingRow.children
    // The title part (bar included) takes taps and emits `titleTapped`.
    property bool titleTappable: false

    signal titleTapped

    implicitWidth: titlePart.implicitWidth + (trailing.length > 0 ? 8 + trailingRow.implicitWidth : 0)
    implicitHeight: Math.max(40, titleText.implicitHeight, trailingRow.implicitHeight)

    Item {
        id: titlePart
        objectName: "cardTitlePart"
        anchors.left: parent.left
        anchors.right: trailingRow.left
        anchors.rightMargin: row.trailing.length > 0 ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 4 + 8 + titleText.implicitWidth
        height: titleText.implicitHeight

        Rectangle {
            width: 4
            height: parent.height
            color: AppColors.accent
        }

        ReadingText {
            id: titleText
            objectName: "cardTitle"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: parent.right
            plainText: row.title
            role: "heading"
        }

        AppTapHandler {
            enabled: row.titleTappable
            onTapped: row.titleTapped()
        }
    }

    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
