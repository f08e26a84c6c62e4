pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The buttons of a dialog. One action fills the width; more stand at the end of the row, 8 px apart, each as
// wide as its label up to an equal share of the row.
Item {
    id: row

    // Objects with `label`, `variant` (an AppButtonVariant) and `enabled`.
    property var actions: []

    signal triggered(int index)

    readonly property bool single: actions.length === 1
    readonly property real share: actions.length > 0 ? (width - 8 * (actions.length - 1)) / actions.length : 0

    implicitHeight: buttons.implicitHeight

    Row {
        id: buttons
        anchors.right: parent.right
        spacing: 8

        Repeater {
            model: row.actions

            AppButton {
                required property var modelData
                required property int index

                objectName: "dialogAction" + index
                width: row.single ? row.width : Math.min(implicitWidth, row.share)
                text: modelData.label
                variant: modelData.variant
                enabled: modelData.enabled
                fullWidth: row.single
                onClicked: row.triggered(index)
            }
        }
    }
}
