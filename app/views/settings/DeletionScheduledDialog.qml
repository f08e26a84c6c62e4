import QtQuick
import Tavoni.App

// "삭제 예정": the deletion is scheduled and can still be cancelled. It is left only by cancelling the deletion or
// by signing out.
AppDialog {
    id: dialog

    required property SettingsAccountFlows account

    objectName: "deletionScheduledDialog"
    title: "삭제 예정"
    titleIcon: AppIcons.alert
    barrierDismissible: false

    bodyItems: Column {
        width: parent ? parent.width : 0
        spacing: 16

        Text {
            objectName: "deletionScheduledText"
            width: parent.width
            text: dialog.account ? dialog.account.scheduledText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.bodyMedium.font
            color: AppColors.textPrimary
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            AppButton {
                objectName: "scheduledCancel"
                text: "삭제 취소"
                variant: AppButtonVariant.Outlined
                enabled: !(dialog.account && dialog.account.scheduledBusy)
                onClicked: dialog.account.cancelScheduledDeletion()
            }
            AppButton {
                objectName: "scheduledLogout"
                text: "로그아웃"
                variant: AppButtonVariant.Primary
                enabled: !(dialog.account && dialog.account.scheduledBusy)
                loading: dialog.account ? dialog.account.scheduledBusy : false
                onClicked: dialog.account.logoutScheduled()
            }
        }
    }
}
