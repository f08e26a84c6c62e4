import QtQuick
import Tavoni.App

// The lecture's past chats in the study side's drawer. Stands in until the chat screens land: the list's title and
// its close button.
Rectangle {
    id: panel

    required property string lectureId

    signal closeRequested

    objectName: "lectureChatPanel"
    color: AppColors.surface

    Text {
        x: 16
        y: 16
        width: parent.width - 32 - closeButton.width
        text: "이 강의의 채팅"
        elide: Text.ElideRight
        font: AppTypography.titleMedium.font
        color: AppColors.textPrimary
    }

    AppIconButton {
        id: closeButton
        objectName: "closePastChats"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        icon: AppIcons.clear
        tooltip: "닫기"
        onClicked: panel.closeRequested()
    }
}
