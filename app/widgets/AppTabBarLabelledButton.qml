import QtQuick
import Tavoni.App

// A labelled trailing button of the tab bar: icon and label, green while active. A placeholder keeps the room of
// an icon button empty instead.
Item {
    id: button

    property AppTabBarOverlay overlay: null
    readonly property bool drawn: overlay !== null && !overlay.placeholder
    readonly property color tint: AppTabBarStyle.tint(overlay !== null && overlay.active)

    objectName: overlay && overlay.key !== "" ? overlay.key : "tabBarLabelledButton"
    implicitWidth: overlay ? AppTabBarStyle.labelledButtonWidth(overlay.placeholder, content.implicitWidth) : 0
    implicitHeight: drawn ? content.implicitHeight + 12 : 0

    Accessible.role: Accessible.Button
    Accessible.name: overlay ? overlay.label : ""

    Rectangle {
        anchors.fill: parent
        visible: button.drawn
        radius: 8
        color: hover.hovered ? AppColors.inputFill : "transparent"
    }

    Row {
        id: content
        visible: button.drawn
        anchors.centerIn: parent
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.overlay ? button.overlay.icon : ""
            font.family: AppIcons.family
            font.pixelSize: 18
            color: button.tint
        }
        Text {
            objectName: "tabBarButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.overlay ? button.overlay.label : ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            font: AppTypography.smallLabel.font
            color: button.tint
        }
    }

    HoverHandler {
        id: hover
        enabled: button.drawn
    }
    AppTapHandler {
        enabled: button.drawn
        onTapped: button.overlay.tapped()
    }
    AppToolTip {
        visible: hover.hovered && button.overlay !== null && button.overlay.tooltip !== ""
        text: button.overlay ? button.overlay.tooltip : ""
    }
}
