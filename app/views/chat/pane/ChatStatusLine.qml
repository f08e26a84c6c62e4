import QtQuick
import Tavoni.App

// The status line of an answer: an info mark, the note, and "다시 보내기" when its question can be sent again
// (grey and inert while it cannot be now).
Row {
    id: line

    property string note
    property string resendClientId
    property bool canResend: false

    signal resend(string clientId)

    objectName: "chatStatusLine"
    spacing: 6

    Text {
        text: AppIcons.info
        font.family: AppIcons.family
        font.pixelSize: 14
        color: AppColors.textSecondary
        anchors.verticalCenter: noteText.verticalCenter
    }
    Text {
        id: noteText
        objectName: "chatStatusNote"
        width: Math.min(implicitWidth, line.width - 20 - (resendLink.visible ? resendLink.width + 6 : 0))
        text: line.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.smallLabel.font
        color: AppColors.textSecondary
    }
    Text {
        id: resendLink
        objectName: "chatResend"
        visible: line.resendClientId !== ""
        text: "다시 보내기"
        textFormat: Text.PlainText
        font: AppTypography.smallLabel.font
        color: line.canResend ? AppColors.accent : AppColors.textHint
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: if (line.canResend)
            line.resend(line.resendClientId)

        // On an item of its own: a text refuses the presses off its links, and the tap would lose its press.
        Item {
            anchors.fill: parent
            enabled: line.canResend
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            AppTapHandler {
                onTapped: line.resend(line.resendClientId)
            }
        }
    }
}
