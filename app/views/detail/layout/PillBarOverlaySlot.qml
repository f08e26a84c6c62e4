import QtQuick
import Tavoni.App

// A 52-wide slot of the pill bar holding an overlay's icon button, or left empty without one.
Item {
    id: slot

    property AppTabBarOverlay overlay: null
    readonly property bool drawn: overlay !== null && !overlay.placeholder

    implicitWidth: 52

    Item {
        objectName: slot.overlay && slot.overlay.key !== "" ? slot.overlay.key : "pillBarOverlayButton"
        visible: slot.drawn
        anchors.centerIn: parent
        width: parent.width
        height: 44

        Accessible.role: Accessible.Button
        Accessible.name: slot.overlay ? slot.overlay.tooltip : ""

        Text {
            anchors.centerIn: parent
            text: slot.overlay ? slot.overlay.icon : ""
            font.family: AppIcons.family
            font.pixelSize: 20
            color: AppTabBarStyle.tint(slot.overlay !== null && slot.overlay.active)
        }
        HoverHandler {
            id: hover
        }
        AppTapHandler {
            onTapped: slot.overlay.tapped()
        }
        AppToolTip {
            visible: hover.hovered && slot.overlay !== null && slot.overlay.tooltip !== ""
            text: slot.overlay ? slot.overlay.tooltip : ""
        }
    }
}
