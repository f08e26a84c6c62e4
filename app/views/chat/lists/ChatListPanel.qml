pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A list of chats in a side drawer: the header with its close button, the drop banner, an optional note, "새 채팅",
// the rows (or the loading, failure and empty views) and the way to all chats. It only lays out: the owner hands in
// the rows and the texts and answers the signals. A new chat or an opened row closes the drawer after it.
Rectangle {
    id: panel

    property string title
    property string emptyText
    // A small grey line above "새 채팅"; empty for none.
    property string note
    // A `ChatListModel`.
    property var model: null
    // A `ChatPanelBody`.
    property int body: ChatPanelBody.Loading
    property bool newChatCurrent: false
    property string dropSite
    property var dropScope: undefined

    signal closeRequested
    signal retryRequested
    signal newChatRequested
    signal openRequested(string conversationId)
    signal menuRequested(string conversationId)
    signal allChatsRequested

    objectName: "chatListPanel"
    color: AppColors.surface

    function startNewChat() {
        panel.newChatRequested();
        panel.closeRequested();
    }

    function openAllChats() {
        panel.closeRequested();
        panel.allChatsRequested();
    }

    Column {
        id: top
        width: parent.width

        Item {
            width: parent.width
            height: 52

            Text {
                objectName: "chatPanelTitle"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32 - closeButton.width
                text: panel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTypography.titleMedium.font
                color: AppColors.textPrimary
            }
            AppIconButton {
                id: closeButton
                objectName: "closePastChats"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.clear
                tooltip: "닫기"
                onClicked: panel.closeRequested()
            }
        }

        ListDropBanner {
            width: parent.width
            sites: panel.dropSite === "" ? [] : [panel.dropSite]
            scope: panel.dropScope
            retryHandler: () => panel.retryRequested()
        }

        Text {
            objectName: "chatPanelNote"
            visible: panel.note !== ""
            x: 16
            width: parent.width - 32
            bottomPadding: 6
            text: panel.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }

        Item {
            objectName: "newChatRow"
            width: parent.width
            height: 48

            Accessible.role: Accessible.Button
            Accessible.name: "새 채팅"

            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                radius: 8
                color: panel.newChatCurrent ? AppColors.withOpacity(AppColors.accent, 0.1)
                                            : newChatArea.containsMouse ? AppColors.inputFill : "transparent"
            }
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppIcons.add
                    font.family: AppIcons.family
                    font.pixelSize: 18
                    color: AppColors.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "새 채팅"
                    font: AppTypography.reweighted(AppTypography.bodyMedium, 600).font
                    color: AppColors.accent
                }
            }
            MouseArea {
                id: newChatArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: panel.startNewChat()

                AppFocusRing {
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    onActivated: panel.startNewChat()
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: AppColors.softBorder
        }
    }

    Item {
        id: area
        anchors.top: top.bottom
        anchors.bottom: footer.top
        width: parent.width

        AppSpinner {
            objectName: "chatPanelLoading"
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: panel.body === ChatPanelBody.Loading
        }

        Column {
            objectName: "chatPanelError"
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            visible: panel.body === ChatPanelBody.Failed

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "채팅 목록을 불러오지 못했어요."
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                color: AppColors.textSecondary
            }
            AppButton {
                objectName: "chatPanelRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "다시 시도"
                variant: AppButtonVariant.Ghost
                onClicked: panel.retryRequested()
            }
        }

        KeepAllText {
            objectName: "chatPanelEmpty"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: panel.body === ChatPanelBody.Empty
            horizontalAlignment: Text.AlignHCenter
            plainText: panel.emptyText
            font: AppTypography.bodyMedium.font
            color: AppColors.textSecondary
        }

        ListView {
            objectName: "chatPanelList"
            anchors.fill: parent
            visible: panel.body === ChatPanelBody.List
            clip: true
            model: panel.model
            boundsBehavior: Flickable.StopAtBounds

            delegate: ChatListRow {
                required property string conversationId

                width: ListView.view.width
                onTapped: {
                    panel.openRequested(conversationId);
                    panel.closeRequested();
                }
                onMenuRequested: panel.menuRequested(conversationId)
            }
        }
    }

    Item {
        id: footer
        objectName: "allChatsFooter"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52

        Accessible.role: Accessible.Button
        Accessible.name: "전체 채팅 보기"

        Rectangle {
            width: parent.width
            height: 1
            color: AppColors.softBorder
        }
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "전체 채팅 보기"
                font: AppTypography.reweighted(AppTypography.bodyMedium, 600).font
                color: AppColors.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: AppIcons.arrowForward
                font.family: AppIcons.family
                font.pixelSize: 16
                color: AppColors.accent
            }
        }
        MouseArea {
            objectName: "allChatsLink"
            anchors.fill: parent
            onClicked: panel.openAllChats()

            AppFocusRing {
                onActivated: panel.openAllChats()
            }
        }
    }
}
