import QtQuick
import Tavoni.App

// The root's topmost layer: the update screen while the forced-update gate holds. A replaced raising keeps the
// screen (and its message); a gate that parks for a recording takes it away, and a new screen comes back.
Item {
    id: overlay
    anchors.fill: parent
    visible: ForceUpdateGate.shown

    Loader {
        anchors.fill: parent
        active: ForceUpdateGate.shown
        sourceComponent: ForceUpdateScreen {}
    }
}
