import QtQuick
import Tavoni.App
import Tavoni.Platform

// The lecture's past chats in the study side's drawer: its conversations with the one it shows marked, "새 채팅",
// and the way to all chats.
ChatListPanel {
    id: lecturePanel

    required property string lectureId
    // The wording says "PDF" instead of "강의".
    property bool isBook: false
    // The page the drawer is on; all chats open over it or in its place.
    property RoutePage route: null

    objectName: "lectureChatPanel"
    title: controller.title
    emptyText: controller.emptyText
    model: controller.conversations
    body: controller.body
    newChatCurrent: controller.newChatCurrent
    dropSite: "lectureChats"
    dropScope: lecturePanel.lectureId

    onRetryRequested: controller.retry()
    onNewChatRequested: controller.startNewChat()
    onOpenRequested: conversationId => controller.open(conversationId)
    onMenuRequested: conversationId => controller.showActions(conversationId)
    onAllChatsRequested: controller.openAllChats()

    LectureChatPanelController {
        id: controller
        lectureId: lecturePanel.lectureId
        isBook: lecturePanel.isBook
        pane: lecturePanel
        route: lecturePanel.route
    }
}
