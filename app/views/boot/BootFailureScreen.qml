import QtQuick
import Tavoni.App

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
            text: BootFailureTexts.title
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
            text: BootFailureTexts.body(screen.supportEmail)
            font.pixelSize: 14
            lineHeight: 1.4
            color: "#757575"
        }
    }
}
