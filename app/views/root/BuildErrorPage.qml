import QtQuick
import Tavoni.App
import Tavoni.Platform

// Stands in for a screen whose view failed to build, so the user gets a way out instead of a blank page.
// It shows the same surface whatever the failure was; the failure itself goes to the log.
Rectangle {
    id: page
    objectName: "buildErrorPage"
    color: "#FFFFFF"

    // Given like every page's, though the surface is the same for any route.
    required property RoutePage route

    Column {
        anchors.centerIn: parent
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: 24
            color: "transparent"
            border.color: "#9E9E9E"
            border.width: 3

            Text {
                anchors.centerIn: parent
                text: "!"
                color: "#9E9E9E"
                font.pixelSize: 26
                font.bold: true
            }
        }

        Text {
            objectName: "buildErrorTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "문제가 생겼어요"
            color: "#1B1D22"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "이 화면을 닫고 다시 시도해주세요"
            color: "#8A8F98"
            font.pixelSize: 14
        }
    }

    PageBackButton {
        route: page.route
    }
}
