import QtQuick
import Tavoni.App

// A circular spinner without a known progress: a three-quarter ring turning once a second.
Item {
    id: spinner

    property color color: AppColors.accent
    property real strokeWidth: 2
    property bool running: visible

    implicitWidth: 32
    implicitHeight: 32

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d");
            context.reset();
            const radius = (Math.min(width, height) - spinner.strokeWidth) / 2;
            context.lineWidth = spinner.strokeWidth;
            context.lineCap = "round";
            context.strokeStyle = spinner.color;
            context.beginPath();
            context.arc(width / 2, height / 2, radius, 0, Math.PI * 1.5);
            context.stroke();
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.running
        }
    }

    onColorChanged: ring.requestPaint()
    onStrokeWidthChanged: ring.requestPaint()
}
