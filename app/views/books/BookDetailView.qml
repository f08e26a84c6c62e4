import QtQuick
import Tavoni.App
import Tavoni.Platform

// The screen of a lecture made from a PDF. Stands in until the book screens land: it names the screen and leads
// back.
Rectangle {
    id: book

    required property string lectureId
    required property Router router
    // The route's chat (present even when empty) and page, which the book screen acts on.
    property var chat
    property var page

    objectName: "bookDetailView"
    color: AppColors.background

    Column {
        anchors.centerIn: parent
        spacing: 16

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "교재"
            font: AppTypography.title.font
            color: AppColors.textPrimary
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "돌아가기"
            onClicked: book.router.popOrGoHome()
        }
    }
}
