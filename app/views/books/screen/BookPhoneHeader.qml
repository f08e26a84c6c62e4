import QtQuick
import Tavoni.App
import Tavoni.Platform

// A book's header on a phone-shaped window: back, the title over the date and page count, the book's menu.
Rectangle {
    id: header

    required property BookDetailController screen
    required property Router router

    objectName: "bookPhoneHeader"
    height: 56
    color: AppColors.surface

    MacWindowDragArea {
        anchors.fill: parent

        Row {
            anchors.fill: parent

            MacWindowControlsGap {
                gap: 16
            }
            AppIconButton {
                objectName: "bookPhoneBack"
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.back
                iconSize: 24
                minimumSize: 44
                tooltip: "뒤로가기"
                tint: AppColors.textPrimary
                onClicked: header.router.popOrGoHome()
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: header.width - 16 - 44 - bookMenu.width - 8

                Text {
                    objectName: "book-header-title"
                    width: parent.width
                    text: header.screen.title
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: AppTypography.reweighted(AppTypography.bodyLarge, 700).font
                    color: AppColors.textPrimary
                }
                Text {
                    objectName: "book-header-sub"
                    width: parent.width
                    text: header.screen.subtitle
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: AppTypography.caption.font
                    color: AppColors.textSecondary
                }
            }
            LectureMenuButton {
                id: bookMenu
                anchors.verticalCenter: parent.verticalCenter
                lectureId: header.screen.bookId
                minimumSize: 44
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppColors.border
    }
}
