import QtQuick
import QtQuick.Controls
import Tavoni.Platform

// A location no route fits. Home is the dashboard, where the sign-in redirect applies as usual.
Rectangle {
    id: page

    required property RoutePage route

    color: "#FFFFFF"

    Column {
        anchors.centerIn: parent
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: 24
            color: "#EF4444"

            Text {
                anchors.centerIn: parent
                text: "!"
                font.pixelSize: 28
                font.bold: true
                color: "#FFFFFF"
            }
        }

        Text {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "페이지를 찾을 수 없어요"
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: "#1B1B1B"
        }

        Text {
            objectName: "body"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "요청하신 페이지가 존재하지 않아요."
            font.pixelSize: 14
            color: "#6B7280"
        }

        Button {
            objectName: "homeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "홈으로 돌아가기"
            onClicked: page.route.router.go("/dashboard")
        }
    }
}
