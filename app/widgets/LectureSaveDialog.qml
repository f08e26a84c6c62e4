import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// Asks for the title of a lecture about to be saved and the folder it goes to. A notice view may stand above the
// field, the folder chips below it; the confirming button and Enter work only while the title holds more than
// white space. It closes with { title, folderId } (the title trimmed, the folder empty for the default), or with
// none when cancelled or dismissed.
AppDialog {
    id: dialog

    property string hint
    property string initialText
    property string confirmLabel
    property string cancelLabel: "취소"
    property int maxLength: 500
    // Made by the asking side and owned by the dialog; shown above the field.
    property Item statusNotice: null
    property string text: initialText
    // The chosen folder; empty for the default folder.
    property string folderId
    // The field as shown, the syllable still being composed included: it alone may enable the confirming button,
    // whose press commits it before `submit` reads `text`.
    property string shownText: initialText
    readonly property bool canSubmit: DialogAnswers.canSubmit(shownText)

    function submit() {
        if (DialogAnswers.canSubmit(text))
            closeWith({
                "title": DialogAnswers.trimmed(text),
                "folderId": folderId
            });
    }

    onStatusNoticeChanged: {
        if (statusNotice) {
            statusNotice.parent = noticeSlot;
            statusNotice.width = Qt.binding(() => noticeSlot.width);
        }
    }

    actions: [
        {
            "label": cancelLabel,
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
        spacing: 12

        Item {
            id: noticeSlot
            objectName: "lectureSaveNotice"
            width: parent.width
            height: dialog.statusNotice ? dialog.statusNotice.implicitHeight : 0
            visible: dialog.statusNotice !== null
        }

        T.TextField {
            id: field
            objectName: "lectureTitleField"
            width: parent.width
            text: dialog.initialText
            onTextChanged: dialog.text = text
            onDisplayTextChanged: dialog.shownText = displayText
            onAccepted: dialog.submit()
            maximumLength: dialog.maxLength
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

        FolderChipPicker {
            objectName: "lectureSaveFolders"
            width: parent.width
            selectedFolderId: dialog.folderId
            onChosen: folderId => dialog.folderId = folderId
        }
    }
}
