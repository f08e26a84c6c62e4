import QtQuick
import Tavoni.App
import Tavoni.Platform

// The grab area on the side pane's edge: dragging it left widens the pane, and a double tap puts the default width
// back. The drag follows the pointer's global x, since the handle itself moves with the pane's edge.
Item {
    id: handle

    // The whole split's width.
    property real bodyWidth: 0
    property real paneWidth: 0

    objectName: "paneResizeHandle"
    implicitWidth: DetailBars.paneGrab

    ProviderHandle {
        id: pane
        provider: "detailPane"
    }
    PaneResizeDrag {
        id: drag
        pane: pane.notifier as DetailPaneNotifier
        bodyWidth: handle.bodyWidth
        paneWidth: handle.paneWidth
    }

    MouseArea {
        property real pressX: 0

        anchors.fill: parent
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        onPressed: mouse => pressX = mapToGlobal(mouse.x, 0).x
        onPositionChanged: mouse => {
            const x = mapToGlobal(mouse.x, 0).x;
            if (!drag.dragging && Math.abs(x - pressX) >= Qt.styleHints.startDragDistance)
                drag.start(pressX);
            drag.update(x);
        }
        onReleased: drag.end()
        onCanceled: drag.cancel()
        onDoubleClicked: drag.doubleTap()
    }
}
