import QtQuick
import Tavoni.Platform

// A route's page that shows nothing but the route's name, for tests about the pages around it rather than a screen.
Rectangle {
    id: page

    required property RoutePage route

    color: "#F7F8FA"

    Text {
        anchors.centerIn: parent
        text: page.route.name
    }
}
