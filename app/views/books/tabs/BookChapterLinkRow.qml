import QtQuick
import Tavoni.App

// A heading that leads to a chapter's notes: the label, then "상세노트" and a forward arrow in green. The whole row
// takes the tap.
Item {
    id: row

    required property string label

    signal tapped

    implicitHeight: Math.max(labelText.implicitHeight, trailing.implicitHeight) + 8

    ReadingText {
        id: labelText
        anchors.left: parent.left
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        plainText: row.label
        role: "subheading"
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter

        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "상세노트"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: "#0D9668"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: AppIcons.chevronRight
            font.family: AppIcons.family
            font.pixelSize: 16
            color: "#0D9668"
        }
    }

    AppTapHandler {
        onTapped: row.tapped()
    }
}
