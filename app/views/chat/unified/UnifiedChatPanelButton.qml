import QtQuick
import Tavoni.App

// Opens and closes the drawer of past unified chats: grey while closed, green while open.
AppIconButton {
    id: button

    required property ChatPanelSwitch panel

    objectName: "unifiedChatPanelButton"
    icon: AppIcons.chats
    tint: button.panel && button.panel.open ? AppColors.accent : AppColors.textSecondary
    tooltip: button.panel && button.panel.open ? "지난 통합 채팅 닫기" : "지난 통합 채팅 열기"
    onClicked: if (button.panel)
        button.panel.toggle()
}
