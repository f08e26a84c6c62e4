import QtQuick

// The whole window when the app cannot start (its local data or the sign-in client failed). The process stays
// on it; the user quits and reopens the app.
Rectangle {
    id: screen
    anchors.fill: parent
    color: "#FFFFFF"

    required property string supportEmail

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12

        // The error-outline mark: a grey ring with an exclamation mark.
        Rectangle {
            objectName: "bootFailureIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: 24
            color: "transparent"
            border.width: 4
            border.color: "#9E9E9E"

            Text {
                anchors.centerIn: parent
                text: "!"
                font.pixelSize: 28
                font.bold: true
                color: "#9E9E9E"
            }
        }

        Text {
            objectName: "bootFailureTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "앱을 시작하지 못했어요"
            font.pixelSize: 20
            font.bold: true
            color: "#1B1B1B"
        }

        Text {
            objectName: "bootFailureBody"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "앱을 완전히 종료한 뒤 다시 열어주세요.\n"
                  + "문제가 계속되면 " + screen.supportEmail + "으로 문의해 주세요.\n"
                  + "앱을 삭제하면 아직 올리지 않은 녹음이 사라질 수 있어요."
            font.pixelSize: 14
            lineHeight: 1.4
            color: "#757575"
        }
    }
}
