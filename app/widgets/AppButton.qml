import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The one button of the app. `enabled: false` stands for a button without an action: it is drawn greyed out and
// ignores taps. A loading button keeps its colours, spins, and ignores taps too.
Item {
    id: button

    property string text
    property int variant: AppButtonVariant.Primary
    property bool loading: false
    // Fills the width it is given; otherwise the button hugs its content.
    property bool fullWidth: false
    // A glyph of the icon font shown before the label when not loading; empty for none.
    property string leadingIcon
    property real leadingIconSize: 18
    // Overrides the text and spinner colour in every state; undefined for none.
    property var textColor: undefined
    readonly property bool pressed: d.pressed
    readonly property bool acceptsTaps: enabled && !loading

    signal clicked

    readonly property color fillColor: AppButtonStyle.fill(variant, enabled)
    readonly property color contentColor: AppButtonStyle.text(variant, enabled, textColor)

    implicitWidth: d.leadingWidth + label.implicitWidth + 2 * d.horizontalInset
    implicitHeight: Math.max(label.height * label.fitScale, d.leadingHeight) + 2 * d.verticalInset
    Layout.fillWidth: fullWidth

    Accessible.role: Accessible.Button
    Accessible.name: text
    // Qt Quick tells assistive technology nothing of an item's enabled state, so a button that takes no taps says
    // so in its description: a loading one keeps its colours and would otherwise sound pressable.
    Accessible.description: AppButtonStyle.accessibleDescription(enabled, loading)
    Accessible.onPressAction: {
        InputComposition.commit();
        d.tapUp();
    }

    QtObject {
        id: d

        property bool pressed: false
        readonly property real horizontalInset: 24
        readonly property real verticalInset: 16
        readonly property real leadingWidth: button.loading ? 16 + 8 : (button.leadingIcon !== "" ? icon.implicitWidth + 8 : 0)
        readonly property real leadingHeight: button.loading ? 16 : (button.leadingIcon !== "" ? icon.implicitHeight : 0)
        readonly property real labelRoom: button.width - 2 * horizontalInset - leadingWidth

        function tapDown() {
            if (button.acceptsTaps)
                pressed = true;
        }
        function tapUp() {
            if (!button.acceptsTaps)
                return;
            pressed = false;
            button.clicked();
        }
        function tapCancel() {
            if (button.acceptsTaps)
                pressed = false;
        }
    }

    // A button that stops taking taps while held does not stay shrunk.
    onAcceptsTapsChanged: if (!acceptsTaps)
        d.pressed = false

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 10
        color: button.fillColor
        border.width: AppButtonStyle.bordered(button.variant) ? 1 : 0
        border.color: AppButtonStyle.borderColor
        scale: d.pressed ? 0.96 : 1.0

        Behavior on color {
            ColorAnimation {
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }
        Behavior on scale {
            NumberAnimation {
                duration: 100
                easing.type: Easing.OutCubic
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 8

            AppSpinner {
                objectName: "buttonSpinner"
                visible: button.loading
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                strokeWidth: 2
                color: button.contentColor
            }

            Text {
                id: icon
                visible: !button.loading && button.leadingIcon !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.leadingIcon
                font.family: AppIcons.family
                font.pixelSize: button.leadingIconSize
                color: button.contentColor
            }

            // The label keeps one line while it can shrink to 85 % to fit, and wraps beyond that.
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: label.width * label.fitScale
                height: label.height * label.fitScale

                Text {
                    id: label
                    objectName: "buttonLabel"

                    readonly property real layoutWidth: AppButtonStyle.labelLayoutWidth(d.labelRoom)
                    readonly property real fitScale: AppButtonStyle.labelScale(implicitWidth, d.labelRoom)

                    anchors.centerIn: parent
                    width: layoutWidth < 0 ? implicitWidth : Math.min(implicitWidth, layoutWidth)
                    scale: fitScale
                    text: button.text
                    textFormat: Text.PlainText
                    font: AppTypography.label.font
                    lineHeight: 1.0
                    color: button.contentColor
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }

    // The whole frame takes hits, its transparent parts included; a drag away from the button cancels the tap.
    AppTapHandler {
        focusRadius: frame.radius
        onPressedChanged: pressed ? d.tapDown() : (d.pressed && d.tapCancel())
        onTapped: d.tapUp()
        onCanceled: d.tapCancel()
    }
}
