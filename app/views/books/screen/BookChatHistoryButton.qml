import QtQuick
import Tavoni.App

// The past chats button of a book's chat pane and chat pill.
AppTabBarOverlay {
    id: history

    required property BookDetailController screen

    icon: AppIcons.chats
    key: "book-chat-history"
    tooltip: history.screen.historyOpen ? "지난 채팅 닫기" : "지난 채팅 보기"
    active: history.screen.historyOpen
    onTapped: history.screen.toggleHistory()
}
