pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// What the user moved to the trash, lectures and chats in two tabs, each row with the days it has left and its
// restore and delete-for-good: the page of "/trash" with its own header, or the dashboard's trash pane without.
Item {
    id: screen

    required property RoutePage route
    property bool embedded: false

    readonly property TrashController controller: screenState

    objectName: "trashScreen"

    TrashController {
        id: screenState
        objectName: "trashState"
    }

    Rectangle {
        anchors.fill: parent
        color: "#FAFAFA"
    }

    MacWindowDragArea {
        id: header
        objectName: "trashHeader"
        visible: !screen.embedded
        width: parent.width
        height: visible ? 56 : 0

        Rectangle {
            anchors.fill: parent
            color: AppColors.surface
        }
        Row {
            x: 16
            height: parent.height
            spacing: 4

            MacWindowControlsGap {
                gap: 16
            }
            AppIconButton {
                objectName: "trashBack"
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.back
                iconSize: 24
                tooltip: "뒤로가기"
                tint: AppColors.textPrimary
                onClicked: if (screen.route && screen.route.router)
                    screen.route.router.popOrGoHome()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "휴지통"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppColors.textPrimary
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: "#E6E6E6"
        }
    }

    AppTabBar {
        id: tabBar
        objectName: "trashTabs"
        anchors.top: header.bottom
        width: parent.width
        tabs: [
            AppTab {
                label: "강의"
                selected: screenState.tab === TrashTab.Lectures
                onTapped: screenState.tab = TrashTab.Lectures
            },
            AppTab {
                label: "채팅"
                selected: screenState.tab === TrashTab.Chats
                onTapped: screenState.tab = TrashTab.Chats
            }
        ]
    }

    Rectangle {
        id: notice
        anchors.top: tabBar.bottom
        width: parent.width
        height: noticeRow.implicitHeight + 16
        color: "#F5F5F5"

        Row {
            id: noticeRow
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: AppIcons.info
                font.family: AppIcons.family
                font.pixelSize: 16
                color: "#9E9E9E"
            }
            Text {
                objectName: "trashNotice"
                anchors.verticalCenter: parent.verticalCenter
                text: screenState.tab === TrashTab.Lectures ? "삭제된 강의는 30일 후 영구 삭제됩니다."
                                                            : "삭제된 채팅은 30일 후 영구 삭제됩니다."
                font.pixelSize: 12
                font.weight: Font.Medium
                color: "#757575"
            }
        }
    }

    Item {
        id: body
        anchors.top: notice.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        TrashListArea {
            objectName: "trashLectures"
            anchors.fill: parent
            visible: screenState.tab === TrashTab.Lectures
            body: screenState.lectureBody
            emptyMessage: "삭제한 강의는 30일 동안 여기에 보관됩니다."
            model: screenState.lectures
            onReload: screenState.reloadLectures()
            delegate: TrashItem {
                required property string lectureId

                objectName: "trashItem"
                x: ListView.view ? MaxWidthRules.readingPadding(ListView.view.width, 16).horizontal : 0
                width: ListView.view ? ListView.view.width - 2 * x : 0
                onRestore: screenState.restoreLecture(lectureId)
                onRemove: screenState.deleteLecture(lectureId)
            }
        }

        Column {
            objectName: "trashChats"
            anchors.fill: parent
            visible: screenState.tab === TrashTab.Chats

            ListDropBanner {
                id: dropBanner
                width: parent.width
                sites: ["trashedChats"]
                retryHandler: () => screenState.reloadChats()
            }
            TrashListArea {
                width: parent.width
                height: parent.height - dropBanner.height
                body: screenState.chatBody
                emptyMessage: "삭제한 채팅은 30일 동안 여기에 보관됩니다."
                model: screenState.chats
                onReload: screenState.reloadChats()
                delegate: TrashedChatItem {
                    required property string conversationId

                    objectName: "trashedChatItem"
                    x: ListView.view ? MaxWidthRules.readingPadding(ListView.view.width, 16).horizontal : 0
                    width: ListView.view ? ListView.view.width - 2 * x : 0
                    onRestore: screenState.restoreChat(conversationId)
                    onRemove: screenState.purgeChat(conversationId)
                }
            }
        }
    }
}
