import QtQuick
import Tavoni.App
import Tavoni.Platform

// Stands in for a screen that is not built yet: the route's name and the location it was asked for.
Rectangle {
    id: page

    required property RoutePage route

    color: "#F7F8FA"

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            objectName: "routeName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.route.name
            font.pixelSize: 24
            color: "#1B1B1B"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.route.location
            font.pixelSize: 14
            color: "#6B7280"
        }
    }

    PageBackButton {
        route: page.route
    }
}
