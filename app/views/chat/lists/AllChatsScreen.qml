pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// Every chat of the account, lecture chats and unified chats together: the page of "/chats" with its own header,
// or the dashboard's all-chats pane without one. The rows sit in a column at most 820 wide; near the end the next
// page comes, and a pull on the top refreshes.
Item {
    id: screen

    required property RoutePage route
    property bool embedded: false

    readonly property AllChatsController controller: screenState
    readonly property real refreshPull: 48

    objectName: "allChatsScreen"

    AllChatsController {
        id: screenState
        objectName: "allChatsState"
        embedded: screen.embedded
        pane: screen
        route: screen.route
    }

    // Wheels and touchpads never pull the list: F5 and Ctrl+R run the pull's refresh while the list is in front.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: list.visible && screen.route !== null && screen.route.current && !screen.route.covered
        onActivated: screenState.refresh()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    MacWindowDragArea {
        id: header
        visible: !screen.embedded
        width: parent.width
        height: visible ? implicitHeight : 0

        Rectangle {
            anchors.fill: parent
            color: AppColors.surface
        }
        Row {
            height: parent.height
            spacing: 4

            MacWindowControlsGap {
                gap: 16
            }
            AppIconButton {
                objectName: "allChatsBack"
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
                text: "전체 채팅"
                font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
                color: AppColors.textPrimary
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }

    ListDropBanner {
        id: dropBanner
        anchors.top: header.bottom
        width: parent.width
        sites: ["allChats"]
        retryHandler: () => screenState.refresh()
    }

    Item {
        id: body
        anchors.top: dropBanner.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        AppSpinner {
            objectName: "allChatsLoading"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: screenState.body === AllChatsBody.Loading
        }

        Column {
            objectName: "allChatsError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            spacing: 12
            visible: screenState.body === AllChatsBody.Failed

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "채팅 목록을 불러오지 못했어요."
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                color: AppColors.textSecondary
            }
            AppButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "다시 시도"
                variant: AppButtonVariant.Outlined
                onClicked: screenState.refresh()
            }
        }

        KeepAllText {
            objectName: "allChatsEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            visible: screenState.body === AllChatsBody.Empty
            horizontalAlignment: Text.AlignHCenter
            plainText: "아직 나눈 채팅이 없어요.\n강의 화면의 강의채팅에서 질문해 보세요."
            font: AppTypography.bodyMedium.font
            color: AppColors.textSecondary
        }

        Rectangle {
            id: offlineNote
            objectName: "allChatsOfflineNote"
            width: parent.width
            height: visible ? noteText.implicitHeight + 16 : 0
            visible: screenState.offline && screenState.body === AllChatsBody.List
            color: AppColors.surfaceMuted

            Text {
                id: noteText
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                text: "연결이 없어 이 폰에 있는 통합 대화만 보여요"
                wrapMode: Text.Wrap
                font: AppTypography.caption.font
                color: AppColors.textSecondary
            }
        }

        ListView {
            id: list
            objectName: "allChatsList"
            readonly property real side: Math.max(0, (width - 820) / 2)

            anchors.top: offlineNote.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: screenState.body === AllChatsBody.List
            model: screenState.conversations
            clip: true
            // A short list still moves under a drag, so it can be pulled to refresh.
            interactive: true
            boundsBehavior: Flickable.DragAndOvershootBounds
            bottomMargin: 16
            onDragEnded: {
                if (verticalOvershoot < -screen.refreshPull)
                    screenState.refresh();
            }
            onContentYChanged: screenState.scrolled(contentHeight - (contentY - originY) - height)
            onContentHeightChanged: screenState.scrolled(contentHeight - (contentY - originY) - height)

            delegate: Item {
                id: slot

                required property string conversationId
                required property string title
                required property bool pinned
                required property string meta
                required property string lectureTitle
                required property string scopeLabel
                required property bool selected
                required property bool trailing

                width: ListView.view.width
                height: trailing ? 72 : row.height

                Rectangle {
                    visible: !slot.trailing
                    x: list.side
                    width: row.width
                    height: row.height
                    color: AppColors.surface
                }
                ChatListRow {
                    id: row
                    visible: !slot.trailing
                    objectName: "allChatsRow"
                    x: list.side
                    width: slot.width - 2 * list.side
                    title: slot.title
                    pinned: slot.pinned
                    meta: slot.meta
                    lectureTitle: slot.lectureTitle
                    scopeLabel: slot.scopeLabel
                    selected: false
                    onTapped: screenState.open(slot.conversationId)
                    onMenuRequested: screenState.showActions(slot.conversationId)
                }

                // The extra entry after the rows: the next page or a refresh on its way, or the last one's failure.
                AppSpinner {
                    objectName: "allChatsMore"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: slot.trailing && screenState.footer === AllChatsFooter.Loading
                }
                Row {
                    objectName: "allChatsFooterError"
                    anchors.centerIn: parent
                    spacing: 12
                    visible: slot.trailing && screenState.footer === AllChatsFooter.Error

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "채팅 목록을 불러오지 못했어요."
                        font: AppTypography.bodyMedium.font
                        color: AppColors.textSecondary
                    }
                    AppButton {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "다시 시도"
                        variant: AppButtonVariant.Ghost
                        onClicked: screenState.retry()
                    }
                }
            }
        }
    }
}
