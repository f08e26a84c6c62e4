import QtQuick
import Tavoni.App

// A labelled trailing button of the tab bar: icon and label, green while active. A placeholder keeps 52 px
// of empty room instead.
Item {
    id: button

    property AppTabBarOverlay overlay: null
    readonly property color tint: overlay && overlay.active ? AppColors.accent : AppColors.textSecondary

    objectName: overlay && overlay.key !== "" ? overlay.key : "tabBarLabelledButton"
    implicitWidth: !overlay ? 0 : overlay.placeholder ? 52 : content.implicitWidth + 16
    implicitHeight: !overlay || overlay.placeholder ? 0 : content.implicitHeight + 12

    Accessible.role: Accessible.Button
    Accessible.name: overlay ? overlay.label : ""

    Rectangle {
        anchors.fill: parent
        visible: overlay !== null && !overlay.placeholder
        radius: 8
        color: hover.hovered ? AppColors.inputFill : "transparent"
    }

    Row {
        id: content
        visible: button.overlay !== null && !button.overlay.placeholder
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
        enabled: button.overlay !== null && !button.overlay.placeholder
    }
    TapHandler {
        enabled: button.overlay !== null && !button.overlay.placeholder
        onTapped: button.overlay.tapped()
    }
    AppToolTip {
        visible: hover.hovered && button.overlay && button.overlay.tooltip !== ""
        text: button.overlay ? button.overlay.tooltip : ""
    }
}
