import QtQuick
import Tavoni.App
import Tavoni.Platform

// The menu button is a component the header makes; it reaches the screen through this file's id, which the linter
// cannot follow into it.
// qmllint disable unqualified

// A book's header on a wide window: back, the title with the date and page count and the folder crumb, the pane
// toggle and the book's menu.
Rectangle {
    id: header

    required property BookDetailController screen
    required property LectureMenuController menu
    required property Router router

    objectName: "bookWideHeader"
    height: Math.max(44, wideHeader.implicitHeight)
    color: AppColors.surface

    DetailFolderLabel {
        id: folderLabel
        folderId: header.screen.folderId
    }

    MacWindowDragArea {
        anchors.fill: parent

        WideDetailHeader {
            id: wideHeader
            anchors.fill: parent
            title: header.screen.title
            subtitle: header.screen.subtitle
            folderLabel: folderLabel.text
            folderTappable: header.menu.canMoveToFolder
            paneOpen: header.screen.paneOpen
            trailing: Component {
                LectureMenuButton {
                    lectureId: header.screen.bookId
                    minimumSize: 32
                }
            }
            onBack: header.router.popOrGoHome()
            onFolderTapped: header.menu.moveToFolder()
            onTogglePane: header.screen.setPaneCollapsed(header.screen.paneOpen)
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppColors.border
    }
}
