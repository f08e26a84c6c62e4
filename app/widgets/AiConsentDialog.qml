import QtQuick
import Tavoni.App

// The question for consent to AI processing: what happens to the user's material, a link to the privacy policy,
// and "거절" or "동의하고 시작하기". Only the buttons answer it.
AppDialog {
    id: consentDialog

    // The privacy policy was asked for; the dialog's owner opens it above the dialog.
    signal privacyRequested()

    objectName: "aiConsentDialog"
    title: "AI 기능 이용 동의"
    titleIcon: AppIcons.info
    titleIconColor: AppColors.accent
    maxWidth: 440
    barrierDismissible: false
    actions: [
        { label: "거절", variant: AppButtonVariant.Ghost, enabled: true },
        { label: "동의하고 시작하기", variant: AppButtonVariant.Primary, enabled: true }
    ]
    onActionTriggered: index => consentDialog.closeWith(index === 1)

    bodyItems: [
        Column {
            width: parent ? parent.width : 0
            spacing: 8

            Text {
                objectName: "aiConsentLead"
                width: parent.width
                text: "Tavoni의 AI 기능을 쓰려면, 올리신 강의와 자료를 AI가 처리해요."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.reweighted(AppTypography.bodyMedium, 600).font
                color: AppColors.textPrimary
            }
            Text {
                width: parent.width
                text: "음성·텍스트는 AI 학습에 사용되지 않고,\n암호화되어 안전하게 보관돼요."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.reweighted(AppTypography.smallLabel, 400).font
                color: AppColors.textSecondary
            }
            Text {
                width: parent.width
                text: "내용은 국외 AI 처리사에서 처리돼요."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.caption.font
                color: AppColors.textSecondary
            }
            Text {
                objectName: "aiConsentPrivacyLink"
                width: parent.width
                text: "처리사 목록은 개인정보처리방침에 공개돼 있어요."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppTypography.caption.font.family
                font.pixelSize: AppTypography.caption.font.pixelSize
                font.underline: true
                color: AppColors.textSecondary

                // On an item of its own: a text refuses the presses off its links, and the tap would lose its press.
                Item {
                    anchors.fill: parent
                    AppTapHandler {
                        onTapped: consentDialog.privacyRequested()
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    ]
}
