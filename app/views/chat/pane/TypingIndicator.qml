pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// Three dots that brighten and fade one after another while an answer has no text yet.
Row {
    id: dots

    property real cycle

    objectName: "typingDots"
    spacing: 4
    height: 16

    NumberAnimation on cycle {
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
        running: dots.visible
    }

    Repeater {
        model: 3

        Rectangle {
            required property int index
            // Not anchored to the parent: a repeated dot has none while it is made.
            y: (dots.height - height) / 2
            width: 7
            height: 7
            radius: 3.5
            color: AppColors.textSecondary
            opacity: TypingDots.opacity(dots.cycle, index)
        }
    }
}
