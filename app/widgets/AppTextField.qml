import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// The text input of forms: an optional label over a filled frame that turns green while the field has focus.
// The text belongs to the caller (`text`); Enter emits `submitted` for the caller to read it.
Column {
    id: control

    property string label
    property string hint
    property alias text: field.text
    // The text as shown, the syllable still being composed included: what a state derived from the field reads.
    readonly property alias displayText: field.displayText
    // Hides the typed text, for passwords.
    property bool obscure: false
    property int inputMethodHints: Qt.ImhNone
    readonly property bool focused: field.activeFocus
    readonly property alias input: field

    signal submitted

    spacing: 0

    Text {
        objectName: "textFieldLabel"
        visible: control.label !== ""
        text: control.label
        textFormat: Text.PlainText
        font: AppTypography.smallLabel.font
        color: control.focused ? AppColors.accent : AppColors.textSecondary
    }

    Item {
        visible: control.label !== ""
        width: 1
        height: 4
    }

    T.TextField {
        id: field
        objectName: "textFieldInput"
        width: control.width
        echoMode: control.obscure ? TextInput.Password : TextInput.Normal
        inputMethodHints: control.inputMethodHints
        font: AppTypography.bodyMedium.font
        color: AppTypography.bodyMedium.color
        selectionColor: AppColors.withOpacity(AppColors.accent, 0.3)
        selectedTextColor: color
        padding: 16
        implicitWidth: 200
        implicitHeight: contentHeight + topPadding + bottomPadding
        verticalAlignment: TextInput.AlignVCenter
        onAccepted: control.submitted()

        Text {
            x: field.leftPadding
            y: field.topPadding
            width: field.width - field.leftPadding - field.rightPadding
            height: field.height - field.topPadding - field.bottomPadding
            verticalAlignment: Text.AlignVCenter
            visible: field.length === 0 && field.preeditText === ""
            text: control.hint
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppTypography.bodyMedium.font
            color: AppColors.textSecondary
        }

        // The colour turns at once; the width eases between 1 and 1.5 px.
        background: Rectangle {
            objectName: "textFieldFrame"
            radius: 10
            color: AppColors.inputFill
            border.color: control.focused ? AppColors.accent : AppColors.border
            border.width: control.focused ? 1.5 : 1

            Behavior on border.width {
                NumberAnimation {
                    duration: 200
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }
}
