import QtQuick
import Tavoni.App
import Tavoni.Platform

// A full-screen notice shown instead of a lecture or book screen that cannot open, with the one way out.
Rectangle {
    id: page

    required property string message
    // The object name of the message, by which tests and the tour find it.
    required property string textKey
    required property Router router

    color: AppColors.background

    Column {
        x: 24
        width: page.width - 48
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Text {
            objectName: page.textKey
            width: parent.width
            text: page.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: AppTypography.bodyMedium.font
            color: AppColors.textPrimary
        }

        AppButton {
            objectName: "detail-notice-back"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "돌아가기"
            variant: AppButtonVariant.Outlined
            onClicked: page.router.popOrGoHome()
        }
    }
}
