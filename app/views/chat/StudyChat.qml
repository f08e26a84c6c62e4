import QtQuick
import Tavoni.App

// The lecture's chat on the study side. Stands in until the chat screens land: it names the page.
Rectangle {
    id: chat

    required property string lectureId

    objectName: "studyChat"
    color: AppColors.background

    Text {
        anchors.centerIn: parent
        text: "채팅"
        font: AppTypography.titleMedium.font
        color: AppColors.textSecondary
    }
}
