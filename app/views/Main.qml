import QtQuick

// The app's root until start-up and the router take over the window.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "#F7F8FA"
    }

    Text {
        objectName: "placeholderTitle"
        anchors.centerIn: parent
        text: "Tavoni"
        font.pixelSize: 32
        color: "#1B1D22"
    }
}
