import QtQuick
import Tavoni.App

// Put inside a control: the keyboard reaches it (Tab, not while `active` is false or the control is disabled),
// Enter, Return and Space emit `activated` once, and this ring shows while the focus came from the keyboard.
Rectangle {
    id: ring

    // Whether the control takes the keyboard at all.
    property bool active: true
    // A tap handler whose `tapped` the keys emit too.
    property alias tapHandler: keys.tap
    readonly property alias visualFocus: keys.visualFocus

    signal activated

    objectName: "focusRing"
    anchors.fill: parent
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: AppColors.accent
    visible: keys.visualFocus
    z: 1

    KeyActivation {
        id: keys
        target: ring.parent
        enabled: ring.active
        onActivated: ring.activated()
    }
}
