pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The screen of a lecture made from a PDF: its four reading tabs and its chat, laid out as a phone pager of pills
// or, on a wide window, as a reading side beside the chat pane, which can be folded away. The controller holds the
// screen's state; the navigation state the bars and the pager act on lives with the run.
Item {
    id: book

    required property string lectureId
    required property Router router
    // The page the screen is on: the back key and the pane key are only its own while it is in front.
    property RoutePage route: null
    // A conversation of the book and a PDF page to show at the start; empty or null for none.
    property var chat
    property var page

    readonly property BookDetailController controller: screenState

    objectName: "bookDetailView"

    BookDetailController {
        id: screenState
        objectName: "bookDetail"
        bookId: book.lectureId
        chat: book.chat ?? ""
        page: book.page ?? null
        viewportWidth: book.width
    }

    BookPillHandler {
        id: pills
        bookId: book.lectureId
        view: screenState.view
        nav: screenState.nav
        tabTop: screenState.tabTop
    }

    // A chapter open in the notes: the back key closes it instead of leaving. The header's back button always leaves.
    Binding {
        target: book.route
        when: book.route !== null
        property: "blocksPop"
        value: screenState.blocksPop
    }
    Connections {
        target: book.route
        function onPopBlocked() {
            screenState.popBlocked();
        }
    }

    // Ctrl+\ folds the chat pane away or opens it; on a phone layout, under another page or a dialog the key is
    // left to others.
    Shortcut {
        sequence: "Ctrl+\\"
        enabled: screenState.shape !== DetailShape.Phone && screenState.entryPresent && book.route !== null
            && book.route.current && !book.route.covered
        onActivated: screenState.paneShortcut()
    }

    // The wide header's folder crumb runs the menu's move.
    LectureMenuController {
        id: screenMenu
        lectureId: book.lectureId
    }

    ChatThreadKeeper {
        anchors.fill: parent
        lectureId: book.lectureId
        route: book.route

        DetailLayoutScope {
            anchors.fill: parent
            layout: screenState.layout

            Rectangle {
                anchors.fill: parent
                color: AppColors.background

                AppLoadingPlaceholder {
                    objectName: "bookEntryLoading"
                    anchors.fill: parent
                    visible: screenState.entryLoading
                    message: "불러오는 중..."
                }

                AppErrorBanner {
                    objectName: "bookEntryFailed"
                    anchors.fill: parent
                    visible: screenState.entryUnreachable
                    centered: true
                    message: "불러오지 못했어요. 다시 시도해주세요."
                    actionLabel: "다시 시도"
                    actionHandler: () => screenState.retryEntry()
                }

                Repeater {
                    objectName: "bookPhoneLayout"
                    model: screenState.entryPresent && screenState.viewportWidth > 0 && !screenState.layout.isWide ? 1 : 0

                    BookPhoneLayout {
                        anchors.fill: parent
                        screen: screenState
                        handler: pills
                        router: book.router
                        route: book.route
                    }
                }

                Repeater {
                    objectName: "bookWideLayout"
                    model: screenState.entryPresent && screenState.layout.isWide ? 1 : 0

                    BookWideLayout {
                        anchors.fill: parent
                        screen: screenState
                        handler: pills
                        menu: screenMenu
                        router: book.router
                        route: book.route
                    }
                }
            }
        }
    }
}
