import QtQuick
import Tavoni.App

// The heading of a list section, with an optional element pushed to the end of the row.
Item {
    id: header

    required property string title
    property Item trailing: null

    implicitWidth: 24 + titleText.implicitWidth + (trailing ? trailing.implicitWidth : 0) + 16
    implicitHeight: 8 + Math.max(titleText.implicitHeight, trailing ? trailing.implicitHeight : 0) + 4

    Text {
        id: titleText
        objectName: "sectionTitle"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: row.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        font: AppTypography.reweighted(AppTypography.smallLabel, 700).font
        color: AppColors.textSecondary
    }

    Item {
        id: row
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 4
    }

    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: row.verticalCenter
        width: header.trailing ? header.trailing.width : 0
        height: header.trailing ? header.trailing.height : 0
        children: header.trailing ? [header.trailing] : []
    }
}
