import QtQuick
import Tavoni.App

// One question to send with a tap, with a trailing arrow; at half strength and inert while disabled.
Rectangle {
    id: row

    required property string question

    signal chosen(string question)

    objectName: "chatSuggestion"
    implicitHeight: label.implicitHeight + 24
    radius: 10
    color: area.containsMouse && row.enabled ? AppColors.inputFill : AppColors.surface
    border.color: AppColors.border
    opacity: row.enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: row.question
    Accessible.onPressAction: row.chosen(row.question)

    ReadingText {
        id: label
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 52
        role: "chatBody"
        plainText: row.question
        color: AppColors.textPrimary
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: AppIcons.arrowForward
        font.family: AppIcons.family
        font.pixelSize: 18
        color: AppColors.textSecondary
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen(row.question)

        AppFocusRing {
            radius: row.radius
            onActivated: row.chosen(row.question)
        }
    }
}
