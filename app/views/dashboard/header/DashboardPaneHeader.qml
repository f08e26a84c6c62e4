import QtQuick
import Tavoni.App

// The header of a pane other than the lecture list: an optional leading element, then the title in bold on one
// line. The row is the window's drag area.
MacWindowDragArea {
    id: paneHeader

    property string title
    // Made before the title when given.
    property Component leading: null

    Rectangle {
        anchors.fill: parent
        color: AppColors.surface

        Loader {
            id: leadingSlot
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: paneHeader.leading
        }

        Text {
            objectName: "paneHeaderTitle"
            anchors.left: leadingSlot.right
            anchors.leftMargin: leadingSlot.item ? 8 : 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: paneHeader.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
            color: AppColors.textPrimary
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }
}
