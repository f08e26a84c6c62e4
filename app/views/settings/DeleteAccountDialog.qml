import QtQuick
import Tavoni.App

// "계정 삭제": what deleting the account means, the field for the confirmation word, and "취소" and "삭제".
// Only its buttons close it.
AppDialog {
    id: dialog

    required property SettingsAccountFlows account

    objectName: "deleteAccountDialog"
    title: "계정 삭제"
    titleIcon: AppIcons.warning
    barrierDismissible: false

    onOpened: {
        field.text = "";
        field.input.forceActiveFocus();
    }

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 12

        Text {
            width: parent.width
            text: "계정을 삭제하면 30일 후 강의·노트·퀴즈 데이터가 영구히 삭제돼요. 그 전까지는 다시 로그인해 복구할 수 있어요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.bodyMedium.font
            color: AppColors.textPrimary
        }
        Text {
            width: parent.width
            text: "확인을 위해 아래에 \"삭제\"를 입력해주세요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
        AppTextField {
            id: field
            objectName: "deleteConfirmField"
            width: parent.width
            hint: "삭제"
            // The word as shown, so a syllable still being composed already enables "삭제"; its press commits it.
            onDisplayTextChanged: if (dialog.account)
                dialog.account.deleteText = displayText
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            AppButton {
                objectName: "deleteCancel"
                text: "취소"
                variant: AppButtonVariant.Ghost
                enabled: !(dialog.account && dialog.account.deleteSubmitting)
                onClicked: dialog.account.closeDeleteDialog()
            }
            AppButton {
                objectName: "deleteSubmit"
                text: "삭제"
                variant: AppButtonVariant.Destructive
                enabled: dialog.account ? dialog.account.canDelete || dialog.account.deleteSubmitting : false
                loading: dialog.account ? dialog.account.deleteSubmitting : false
                onClicked: dialog.account.submitDeletion()
            }
        }
    }
}
