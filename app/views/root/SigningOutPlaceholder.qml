import QtQuick
import QtQuick.Controls

// Covers the window while the account signs out; stands in until the sign-in part brings its own overlay.
Rectangle {
    color: "#E6FFFFFF"

    // Nothing below may be used while the account's data is being cleared.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }

    Column {
        anchors.centerIn: parent
        spacing: 12

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
        }

        Text {
            objectName: "signingOutText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "로그아웃하고 있어요"
            font.pixelSize: 14
            color: "#1B1B1B"
        }
    }
}
