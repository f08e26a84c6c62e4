import QtQuick
import Tavoni.App

// A 64-pixel round button with a 28-pixel icon; its label is only read out, never shown.
Rectangle {
    id: button

    property string label
    property string glyph
    property color fill: AppColors.surface
    property color iconColor: AppColors.textPrimary
    property bool outlined: false
    readonly property bool acceptsTaps: enabled

    signal clicked

    width: 64
    height: 64
    radius: 32
    color: area.pressed ? Qt.darker(fill, 1.08) : fill
    border.width: outlined ? 1 : 0
    border.color: AppColors.border
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    Text {
        anchors.centerIn: parent
        text: button.glyph
        font.family: AppIcons.family
        font.pixelSize: 28
        color: button.iconColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
