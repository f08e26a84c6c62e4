import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A horizontal slider in the app's green: a thin track filled up to the handle, a round handle, and above the
// handle its value label while it is pressed or hovered. `valueText` is what the label shows. It snaps to its steps.
// Tab reaches it and the arrow keys move it; with the keyboard's focus a ring shows round the handle, and the label.
T.Slider {
    id: slider

    property string valueText: String(Math.round(value))
    property color tint: AppColors.accent

    implicitWidth: 200
    implicitHeight: 36
    hoverEnabled: true
    snapMode: T.Slider.SnapAlways

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: 4

        Rectangle {
            anchors.fill: parent
            radius: 2
            color: Qt.alpha(slider.tint, 0.24)
        }
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.tint
        }
    }

    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: 20
        height: 20
        radius: 10
        color: slider.tint
        border.width: 2
        border.color: AppColors.surface

        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -3
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: slider.tint
            visible: slider.visualFocus
        }

        Rectangle {
            objectName: "appSliderValueLabel"
            visible: slider.pressed || slider.hovered || slider.visualFocus
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.top
            anchors.bottomMargin: 6
            width: Math.max(28, children[0].implicitWidth + 12)
            height: 22
            radius: 11
            color: slider.tint

            Text {
                anchors.centerIn: parent
                text: slider.valueText
                textFormat: Text.PlainText
                font: AppTypography.smallLabel.font
                color: AppColors.surface
            }
        }
    }
}
