import QtQuick
import Tavoni.App

// Wraps one target of a reading list and shows its flash: a light accent fill while the state lights this box's key,
// with an accent outline after a tap, reaching `outsetX`/`outsetY` beyond the content; the content shrinks a little
// while pressed. It never takes taps.
Item {
    id: box

    // This target's key, compared by value with the state's keys.
    required property var flashKey
    property SubtopicFlashState flash: null
    property real outsetX: 0
    property real outsetY: 0
    // The target, laid out from the box's top left; the box takes its size.
    default property alias content: holder.data

    readonly property bool lit: flash !== null && flash.key !== undefined && flash.key === flashKey
    readonly property bool pressed: flash !== null && flash.pressedKey !== undefined && flash.pressedKey === flashKey
    readonly property bool tapLook: lit && flash.kind === SubtopicFlashKind.Tap

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "flashHighlight"
        x: -box.outsetX
        y: -box.outsetY
        width: box.width + 2 * box.outsetX
        height: box.height + 2 * box.outsetY
        radius: 8
        color: Qt.rgba(AppColors.accent.r, AppColors.accent.g, AppColors.accent.b, 0.1)
        // Follows the kind, not the lit key, so the outline fades out with the fill.
        border.width: box.flash !== null && box.flash.kind === SubtopicFlashKind.Tap ? 2 : 0
        border.color: AppColors.accent
        opacity: box.lit ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            enabled: !AppMotion.reduced
            NumberAnimation { duration: 300 }
        }
    }

    Item {
        id: holder
        objectName: "flashContent"
        width: box.width
        height: box.height
        scale: box.pressed ? 0.998 : 1

        Behavior on scale {
            NumberAnimation {
                duration: 200
                easing.type: Easing.BezierSpline
                easing.bezierCurve: AppMotion.easeInOut
            }
        }
    }
}
