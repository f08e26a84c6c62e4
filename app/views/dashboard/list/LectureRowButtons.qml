pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// One button row of a lecture card. A full-width row shows only its first button, stretched. Otherwise the buttons
// share the row in equal parts; two buttons keep an empty part before them, so they fill the right two thirds.
Item {
    id: buttons

    required property lectureRowButtonRow buttonRow

    signal fired(int action)

    readonly property int count: shown.count
    readonly property int parts: count === 2 ? 3 : Math.max(1, count)
    readonly property real gap: 8
    readonly property real partWidth: (width - gap * (parts - 1)) / parts

    implicitHeight: childrenRect.height

    Repeater {
        model: LectureRowButtonList {
            id: shown
            buttonRow: buttons.buttonRow
        }

        AppButton {
            required property int index
            required property lectureRowButton button

            objectName: "rowButton"
            x: (buttons.parts - buttons.count + index) * (buttons.partWidth + buttons.gap)
            width: buttons.partWidth
            text: button.label
            variant: button.primary ? AppButtonVariant.Primary : AppButtonVariant.Outlined
            onClicked: buttons.fired(button.action)
        }
    }
}
