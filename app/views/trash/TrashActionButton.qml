import QtQuick
import Tavoni.App

// A row's restore or delete button: the icon on a faint tint of its own colour.
Rectangle {
    id: button

    required property string icon
    required property color tint
    property string tooltip

    signal tapped

    width: 34
    height: 34
    radius: 8
    color: Qt.rgba(tint.r, tint.g, tint.b, pressArea.containsMouse ? 0.18 : 0.1)
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Text {
        anchors.centerIn: parent
        text: button.icon
        font.family: AppIcons.family
        font.pixelSize: 18
        color: button.tint
    }
    MouseArea {
        id: pressArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.tapped()
    }
    AppToolTip {
        visible: pressArea.containsMouse && button.tooltip !== ""
        text: button.tooltip
    }
}
