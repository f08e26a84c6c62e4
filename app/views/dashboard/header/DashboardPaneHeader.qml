import QtQuick
import Tavoni.App

// The header of a pane other than the lecture list: the leading items given to it (a back button, a panel
// button), then the title in bold on one line. The row is the window's drag area.
MacWindowDragArea {
    id: paneHeader

    property string title
    // Laid out in a row before the title; only the visible ones take room.
    default property alias leading: leadingRow.data

    Rectangle {
        anchors.fill: parent
        color: AppColors.surface

        Row {
            id: leadingRow
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }

        Text {
            objectName: "paneHeaderTitle"
            anchors.left: leadingRow.right
            anchors.leftMargin: leadingRow.width > 0 ? 8 : 0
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
