pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// A book's chat, with its past chats in a drawer over it. The drawer's list is made the first time it opens and
// then kept, so that it can slide shut.
Item {
    id: study

    required property BookDetailController screen
    property RoutePage route: null

    clip: true

    StudyChat {
        anchors.fill: parent
        lectureId: study.screen.bookId
        route: study.route
        isBook: true
        pageLinks: study.screen.pageLinks
    }

    AppSideDrawer {
        objectName: "bookChatHistoryDrawer"
        anchors.fill: parent
        open: study.screen.historyOpen
        panelWidth: Math.max(0, Math.min(study.width * 0.82, 340))
        onCloseRequested: study.screen.closeHistory()

        Repeater {
            model: study.screen.historyBuilt ? 1 : 0

            LectureChatPanel {
                anchors.fill: parent
                lectureId: study.screen.bookId
                isBook: true
                route: study.route
                onCloseRequested: study.screen.closeHistory()
            }
        }
    }
}
