import QtQuick
import Tavoni.App

// The wide body: the reading side beside the side pane. The pane slides in and out at its own width, keeping the
// width it had while it slides away; while it stands fully open its left edge can be dragged.
WideReadingScope {
    id: split

    property detailLayout layout
    // The reading column, filling what the pane leaves.
    property Component readingSide
    // The pane's content; it may read `split.open`.
    property Component pane

    readonly property bool open: layout.shape === DetailShape.WideOpen
    // The width the pane had while last open, kept while it slides away.
    property real lastPaneWidth: 360
    readonly property real paneWidth: open ? layout.paneWidth : lastPaneWidth
    // 0 closed … 1 open.
    property real shown: open ? 1 : 0
    readonly property bool fullyOpen: open && shown >= 1
    property bool built: false

    signal paneFullyOpen(bool fullyOpen)

    objectName: "wideSplit"
    // Read from the layout itself: `open` may not have followed the new layout yet when this runs.
    onLayoutChanged: if (layout.shape === DetailShape.WideOpen) lastPaneWidth = layout.paneWidth
    onFullyOpenChanged: paneFullyOpen(fullyOpen)
    Component.onCompleted: {
        if (open)
            lastPaneWidth = layout.paneWidth;
        built = true;
        if (fullyOpen)
            paneFullyOpen(true);
    }

    Behavior on shown {
        enabled: split.built && !AppMotion.reduced
        NumberAnimation {
            duration: split.open ? 260 : 200
            easing.type: Easing.OutCubic
        }
    }

    Loader {
        objectName: "readingSide"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: split.width - (split.shown > 0 ? 1 + paneBox.width : 0)
        sourceComponent: split.readingSide
    }

    Rectangle {
        objectName: "paneDivider"
        visible: split.shown > 0
        anchors.right: paneBox.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: AppColors.border
    }

    Item {
        id: paneBox
        objectName: "paneBox"
        visible: split.shown > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: split.paneWidth * split.shown
        clip: true

        Loader {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: split.paneWidth
            active: split.shown > 0
            sourceComponent: split.pane
        }
    }

    PaneResizeHandle {
        visible: split.fullyOpen
        x: split.width - split.paneWidth - DetailBars.paneGrab / 2
        width: DetailBars.paneGrab
        height: split.height
        bodyWidth: split.width
        paneWidth: split.paneWidth
    }
}
