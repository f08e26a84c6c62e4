pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The chat pane: questions and their streamed answers in a centred reading column, the newest at the bottom, with
// the welcome view before the first question, the history error, the consent banner and the input bar. In unified
// mode (`unifiedId` set) it adds the scope button, the scope dividers and the answers' source footers. The state
// lives in `StudyChatController`; the hosts put their own header around the pane.
Item {
    id: chat

    // The lecture or book whose chat is shown; empty in unified mode.
    property string lectureId
    // The unified conversation shown; empty in lecture mode.
    property string unifiedId
    property RoutePage route: null
    // Given by the book screen: pages named in answers open there.
    property BookPageLinks pageLinks: null
    property bool isBook: false

    readonly property StudyChatController controller: paneState
    readonly property real gutter: width > 788 ? (width - 788) / 2 : 0
    readonly property real columnWidth: width - 2 * gutter

    objectName: "studyChat"

    StudyChatController {
        id: paneState
        objectName: "studyChatState"
        lectureId: chat.lectureId
        unifiedId: chat.unifiedId
        isBook: chat.isBook
        route: chat.route
        pane: chat
        onWriteField: text => inputBar.setText(text)
        onScrollToLatest: animated => messages.toLatest(animated)
        onListIdentityChanged: messages.positionViewAtBeginning()
    }

    ChatFieldFocus {
        pane: chat
        lectureId: chat.lectureId
        unified: chat.unifiedId !== ""
        onFocusField: inputBar.focusField()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    Column {
        id: banners
        width: chat.width

        ListDropBanner {
            width: banners.width
            sites: ["chatHistory"]
            scope: paneState.dropScope
            retryHandler: () => paneState.reload()
        }

        AppErrorBanner {
            objectName: "aiConsentBanner"
            width: banners.width
            visible: paneState.aiConsentRequired
            message: "AI 처리 동의가 필요해요"
            actionLabel: "동의하기"
            actionHandler: () => paneState.agreeToAi()
        }
    }

    Item {
        id: mainArea
        y: banners.height
        width: chat.width
        height: chat.height - banners.height

        ChatMessageList {
            id: messages
            width: mainArea.width
            height: mainArea.height - inputBar.height
            visible: paneState.body === ChatPaneBody.List
            controller: paneState
            gutter: chat.gutter
            pageLinks: chat.pageLinks
            router: paneState.router
        }

        AppErrorBanner {
            objectName: "chatHistoryFailed"
            width: mainArea.width
            height: mainArea.height - inputBar.height
            visible: paneState.body === ChatPaneBody.HistoryError
            centered: true
            message: "이전 대화 기록을 불러오지 못했어요.\n새 질문은 계속 보낼 수 있어요."
            actionLabel: "다시 시도"
            actionHandler: () => paneState.reload()
        }

        ChatWelcome {
            width: mainArea.width
            height: mainArea.height
            bottomReserve: inputBar.height
            visible: paneState.body === ChatPaneBody.Welcome
            controller: paneState
            gutter: chat.gutter
        }

        ChatInputBar {
            id: inputBar
            x: chat.gutter
            y: mainArea.height - height
            width: chat.columnWidth
            controller: paneState
        }
    }
}
