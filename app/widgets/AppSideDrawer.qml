import QtQuick
import Tavoni.App

// A panel that slides in from the left or right edge over a dimming barrier, filling the area it is given.
// A tap on the barrier asks to close (`closeRequested`); a blocking drawer keeps that tap from what lies
// beneath, a companion drawer lets it through. A tap on the open panel belongs to the panel in either role: it
// never closes the drawer nor reaches what lies beneath. Closed, neither barrier nor panel takes input or focus.
// Opening takes the keyboard focus into the panel (a blocking drawer keeps Tab there) and closing gives it back;
// Escape on the page asks to close before the page goes back.
Item {
    id: drawer

    property bool open: false
    property int side: AppDrawerSide.Left
    property int role: AppDrawerRole.Blocking
    property real panelWidth: 320
    // How far beyond its own width the closed panel moves out of view, so its shadow goes too.
    property real closedOvershoot: 0
    default property alias content: panel.data
    readonly property alias panel: panel

    signal closeRequested

    readonly property int motionDuration: AppMotion.reduced ? 0 : AppSideDrawerStyle.slideDuration
    // 0 closed, 1 open; only opening and closing animate, never a change of size.
    property real openness: open ? 1 : 0

    Behavior on openness {
        NumberAnimation {
            duration: drawer.motionDuration
            easing.type: Easing.OutCubic
        }
    }

    SurfaceFocus {
        container: panel
        open: drawer.open
        confinesTab: drawer.role === AppDrawerRole.Blocking
    }
    EscapeLayer {
        active: drawer.open
        onEscaped: drawer.closeRequested()
    }

    Rectangle {
        objectName: "drawerBarrierLayer"
        anchors.fill: parent
        color: AppSideDrawerStyle.barrierColor(drawer.role)
        opacity: drawer.openness
        visible: opacity > 0
    }

    // Blocking: takes the tap alone.
    MouseArea {
        objectName: "app-side-drawer-barrier"
        anchors.fill: parent
        enabled: drawer.open && drawer.role === AppDrawerRole.Blocking
        onClicked: drawer.closeRequested()
    }

    // Companion: only watches the pointer (a point handler never takes it), so the tap also reaches what lies
    // beneath; a press released close to where it went down beside the panel counts as a tap. Whether a point
    // handler beneath still sees a press the panel took differs between Qt versions, so the panel's area is left
    // out by hand.
    Item {
        objectName: "app-side-drawer-companion-barrier"
        anchors.fill: parent
        enabled: drawer.open && drawer.role === AppDrawerRole.Companion

        PointHandler {
            property point pressedAt

            acceptedButtons: Qt.LeftButton
            onActiveChanged: {
                if (active) {
                    pressedAt = point.scenePosition;
                    return;
                }
                if (AppSideDrawerStyle.isBarrierTap(pressedAt, point.scenePosition,
                                                    panel.mapToItem(null, 0, 0, panel.width, panel.height)))
                    drawer.closeRequested();
            }
        }
    }

    // Beneath the panel's content: takes every press the content leaves, so that it neither reaches the blocking
    // barrier nor what lies beneath the drawer.
    MouseArea {
        objectName: "drawerPanelBackstop"
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
        enabled: drawer.open
        acceptedButtons: Qt.AllButtons
    }

    Item {
        id: panel
        objectName: "drawerPanel"
        y: 0
        width: drawer.panelWidth
        height: drawer.height
        enabled: drawer.open
        x: AppSideDrawerStyle.panelX(drawer.side, drawer.openness, drawer.width, drawer.panelWidth,
                                     drawer.closedOvershoot)

        // A closed drawer gives up the keyboard focus it held.
        onEnabledChanged: if (!enabled && activeFocus)
            drawer.forceActiveFocus()
    }
}
