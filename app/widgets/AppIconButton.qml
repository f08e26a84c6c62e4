import QtQuick
import Tavoni.App

// A glyph of the icon font as a button: a rounded hover fill, a tooltip, and at least `minimumSize` square.
Item {
    id: iconButton

    required property string icon
    property int iconSize: 20
    property string tooltip
    property color tint: AppColors.textSecondary
    property real minimumSize: 32

    signal clicked

    implicitWidth: Math.max(minimumSize, glyph.implicitWidth + 12)
    implicitHeight: Math.max(minimumSize, glyph.implicitHeight + 12)

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: {
        InputComposition.commit();
        iconButton.clicked();
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: iconHover.hovered ? AppColors.inputFill : "transparent"
    }
    Text {
        id: glyph
        anchors.centerIn: parent
        text: iconButton.icon
        font.family: AppIcons.family
        font.pixelSize: iconButton.iconSize
        color: iconButton.tint
    }
    HoverHandler {
        id: iconHover
    }
    AppTapHandler {
        onTapped: iconButton.clicked()
    }
    AppToolTip {
        visible: iconHover.hovered && iconButton.tooltip !== ""
        text: iconButton.tooltip
    }
}
