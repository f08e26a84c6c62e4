import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// Asks for one line of text. The confirming button and Enter work only while the text holds more than white
// space; the dialog closes with the text trimmed, or with none when cancelled or dismissed.
AppDialog {
    id: dialog

    property string hint
    property string initialText
    property string confirmLabel
    // The most characters the field takes; 0 for no limit (and no counter).
    property int maxLength: 0
    property string text: initialText
    // The field as shown, the syllable still being composed included: it alone may enable the confirming button,
    // whose press commits it before `submit` reads `text`.
    property string shownText: initialText
    readonly property bool canSubmit: DialogAnswers.canSubmit(shownText)

    function submit() {
        if (DialogAnswers.canSubmit(text))
            closeWith(DialogAnswers.trimmed(text));
    }

    actions: [
        {
            "label": "취소",
            "variant": AppButtonVariant.Ghost,
            "enabled": true
        },
        {
            "label": confirmLabel,
            "variant": AppButtonVariant.Primary,
            "enabled": canSubmit
        }
    ]
    onActionTriggered: index => index === 0 ? closeWith(undefined) : submit()
    onOpened: field.forceActiveFocus()

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 4

        T.TextField {
            id: field
            objectName: "textInputField"
            width: parent.width
            text: dialog.initialText
            onTextChanged: dialog.text = text
            onDisplayTextChanged: dialog.shownText = displayText
            onAccepted: dialog.submit()
            maximumLength: dialog.maxLength > 0 ? dialog.maxLength : 32767
            inputMethodHints: Qt.ImhNone
            font: AppTypography.bodyMedium.font
            color: AppTypography.bodyMedium.color
            selectionColor: AppColors.withOpacity(AppColors.accent, 0.3)
            selectedTextColor: color
            leftPadding: 16
            rightPadding: 16
            topPadding: 12
            bottomPadding: 12
            implicitWidth: 200
            implicitHeight: contentHeight + topPadding + bottomPadding
            verticalAlignment: TextInput.AlignVCenter

            Text {
                x: field.leftPadding
                y: field.topPadding
                width: field.width - field.leftPadding - field.rightPadding
                height: field.height - field.topPadding - field.bottomPadding
                verticalAlignment: Text.AlignVCenter
                visible: field.length === 0 && field.preeditText === ""
                text: dialog.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTypography.bodyMedium.font
                color: AppColors.textHint
            }

            background: Rectangle {
                radius: 10
                color: AppColors.inputFill
                border.width: field.activeFocus ? 1.5 : 1
                border.color: field.activeFocus ? AppColors.accent : AppColors.softBorder
            }
        }

        Text {
            objectName: "textInputCounter"
            visible: dialog.maxLength > 0
            anchors.right: parent.right
            text: field.length + "/" + dialog.maxLength
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
    }
}
