import QtQuick
import Tavoni.App

// The 6-pixel progress bar of a lecture card. A null value draws a segment sweeping across: the work goes on but
// its share is not known.
Item {
    id: bar

    // 0 to 1 (clamped), or null.
    property var value: null
    readonly property bool determinate: value !== null && value !== undefined

    implicitHeight: 6

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: AppColors.surfaceMuted
        clip: true

        Rectangle {
            id: fill
            objectName: "progressFill"

            property real sweep

            x: bar.determinate ? 0 : (parent.width * 1.3) * sweep - parent.width * 0.3
            width: bar.determinate ? parent.width * Math.max(0, Math.min(1, bar.value)) : parent.width * 0.3
            height: parent.height
            radius: height / 2
            color: AppColors.accent

            NumberAnimation on sweep  {
                running: !bar.determinate && bar.visible
                from: 0
                to: 1
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
