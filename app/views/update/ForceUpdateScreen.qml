import QtQuick
import QtQuick.Controls
import Tavoni.App

// Covers the whole app until the user has installed a newer version. Takes every click and key, so nothing
// behind it (back navigation included) can be reached.
Rectangle {
    id: screen
    objectName: "forceUpdateScreen"
    color: "#FAFAFA"
    focus: true

    ForceUpdateScreenState {
        id: updateState
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    Keys.onPressed: event => event.accepted = true
    Component.onCompleted: forceActiveFocus()

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 20
            width: parent.width - 40
            y: Math.max(20, (screen.height - implicitHeight) / 2)
            spacing: 16

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u21BB"
                font.pixelSize: 56
                color: "#10B981"
            }

            Text {
                objectName: "forceUpdateTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "새로운 버전이 나왔어요"
                font.pixelSize: 22
                font.bold: true
                color: "#1B1B1B"
            }

            Text {
                objectName: "forceUpdateBody"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "더 나은 사용 경험을 위해 앱을 최신 버전으로 업데이트해주세요."
                font.pixelSize: 14
                color: "#6B7280"
            }

            Item { width: 1; height: 8 }

            Button {
                objectName: "downloadButton"
                width: parent.width
                text: "새 버전 내려받기"
                highlighted: true
                onClicked: updateState.openDownload()
            }

            Button {
                objectName: "confirmUpdatedButton"
                width: parent.width
                flat: true
                enabled: !updateState.checking
                text: updateState.checking ? "" : "업데이트를 마쳤어요"
                onClicked: updateState.confirmUpdated()

                BusyIndicator {
                    objectName: "confirmSpinner"
                    anchors.centerIn: parent
                    height: parent.height - 8
                    width: height
                    running: updateState.checking
                    visible: running
                }
            }

            Text {
                objectName: "forceUpdateMessage"
                width: parent.width
                visible: updateState.message !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: updateState.message
                font.pixelSize: 12
                color: "#EF4444"
            }
        }
    }
}
