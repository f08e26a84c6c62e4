pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// One unified conversation, new or existing, with the drawer of past unified chats on its left. As the page of
// "/unified-chat" it has its own header and reads the chat and folder from the query; inside a dashboard pane it is
// the body only and is given them. Which conversation shows is the controller's; the chat itself is the study chat.
Item {
    id: screen

    required property RoutePage route
    property bool embedded: false
    // The drawer's open state shared with a button outside; the screen keeps its own when none is given.
    property ChatPanelSwitch panel: null
    // Given inside a dashboard pane; the page reads them from its route's query.
    property string chatId
    property string folderId

    readonly property UnifiedChatScreenController controller: screenState

    objectName: "unifiedChatScreen"

    UnifiedChatScreenController {
        id: screenState
        objectName: "unifiedChatState"
        readsRoute: !screen.embedded
        chatId: screen.chatId
        folderId: screen.folderId
        panel: screen.panel
        pane: screen
        route: screen.route
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.surface
    }

    MacWindowDragArea {
        id: header
        visible: !screen.embedded
        width: parent.width
        height: visible ? implicitHeight : 0

        Row {
            height: parent.height
            spacing: 4

            MacWindowControlsGap {
                gap: 16
            }
            AppIconButton {
                objectName: "unifiedChatBack"
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.back
                iconSize: 24
                tooltip: "뒤로가기"
                tint: AppColors.textPrimary
                onClicked: if (screen.route && screen.route.router)
                    screen.route.router.popOrGoHome()
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 16 + 44 + 8
            width: parent.width - x - panelButton.width - 16
            text: "통합 채팅"
            elide: Text.ElideRight
            font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
            color: AppColors.textPrimary
        }
        UnifiedChatPanelButton {
            id: panelButton
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            panel: screenState.panel
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }

    Item {
        id: body
        objectName: "unifiedChatBody"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        // Made anew for every conversation shown.
        Repeater {
            model: [screenState.conversationId]

            StudyChat {
                required property string modelData

                anchors.fill: parent
                unifiedId: modelData
                route: screen.route
            }
        }

        AppSideDrawer {
            objectName: "pastUnifiedChatsDrawer"
            anchors.fill: parent
            open: screenState.panel !== null && screenState.panel.open
            panelWidth: screenState.drawerWidthFor(body.width)
            onCloseRequested: screenState.closePanel()

            // Made at the drawer's first opening, and kept.
            Repeater {
                model: screenState.panelShown ? 1 : 0

                ChatListPanel {
                    anchors.fill: parent
                    title: "지난 통합 채팅"
                    emptyText: "아직 나눈 통합 채팅이 없어요."
                    note: screenState.note
                    model: screenState.conversations
                    body: screenState.body
                    newChatCurrent: screenState.newChatCurrent
                    dropSite: "unifiedChats"
                    onCloseRequested: screenState.closePanel()
                    onRetryRequested: screenState.retry()
                    onNewChatRequested: screenState.startNew()
                    onOpenRequested: conversationId => screenState.openPast(conversationId)
                    onMenuRequested: conversationId => screenState.showActions(conversationId)
                    onAllChatsRequested: screenState.openAllChats()
                }
            }
        }
    }
}
