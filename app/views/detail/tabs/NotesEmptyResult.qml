import QtQuick
import Tavoni.App

// What a reading tab shows for a lecture without any notes result yet.
Item {
    id: empty

    Column {
        anchors.centerIn: parent
        width: Math.min(empty.width - 48, 360)
        spacing: 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: AppColors.surfaceMuted

            Text {
                anchors.centerIn: parent
                text: AppIcons.notes
                font.family: AppIcons.family
                font.pixelSize: 32
                color: AppColors.textHint
            }
        }
        Item {
            width: 1
            height: 16
        }
        Text {
            objectName: "notesEmptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "아직 정리 결과가 없어요"
            font.pixelSize: 15
            font.bold: true
            color: AppColors.textPrimary
        }
        Item {
            width: 1
            height: 6
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "강의를 녹음하면 AI가 정리한 내용이 여기 나와요"
            font.pixelSize: 12
            color: AppColors.textSecondary
        }
    }
}
