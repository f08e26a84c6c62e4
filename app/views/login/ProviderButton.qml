import QtQuick
import Tavoni.App

// One browser sign-in button: a box in the provider's colours holding a full-width ghost button. Disabled, the
// button greys its part of the box like every button without an action.
Rectangle {
    id: box

    required property string text
    property color textColor
    property color borderColor: "transparent"
    // An image shown before the label, 20 px; empty for none.
    property url iconSource: ""
    readonly property bool hasIcon: iconSource != ""

    signal clicked

    implicitHeight: hasIcon ? Math.max(button.implicitHeight, iconRow.implicitHeight + 32) : button.implicitHeight
    radius: 10
    border.width: borderColor.a > 0 ? 1 : 0
    border.color: borderColor

    AppButton {
        id: button
        objectName: box.objectName + "Button"
        width: box.width
        height: box.height
        variant: AppButtonVariant.Ghost
        fullWidth: true
        textColor: box.textColor
        // With an image the label is drawn beside it below; the button keeps the frame, the taps and the press.
        text: box.hasIcon ? "" : box.text
        Accessible.name: box.text
        onClicked: box.clicked()
    }

    // The kit's leading icon is a glyph of the icon font, and the apple logo is an image: its row is laid out here
    // as the button lays out its own, over the ghost button, and shrinks with it while pressed.
    Row {
        id: iconRow
        visible: box.hasIcon
        anchors.centerIn: parent
        spacing: 8
        scale: button.pressed ? 0.96 : 1.0

        Behavior on scale {
            NumberAnimation {
                duration: 100
                easing.type: Easing.OutCubic
            }
        }

        Image {
            objectName: "providerIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: box.iconSource
            sourceSize.width: 40
            sourceSize.height: 40
            smooth: true
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: box.text
            textFormat: Text.PlainText
            font: AppTypography.label.font
            lineHeight: 1.0
            color: button.contentColor
        }
    }
}
