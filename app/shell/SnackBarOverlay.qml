import QtQuick
import QtQuick.Controls
import Tavoni.App

// The one snack bar of the window, floating at the bottom. Lets clicks through everywhere but on the bar.
Item {
    id: overlay
    anchors.fill: parent

    Binding {
        target: SnackBarHost
        property: "coveredHeight"
        value: bar.visible ? bar.height + bar.anchors.bottomMargin : 0
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: SnackBarHost.visible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: content.implicitHeight + 28
        radius: 10
        color: SnackBarHost.kind === SnackBarHost.Success ? "#10B981" : "#EF4444"

        // A sideways swipe dismisses the bar, as on touch screens.
        DragHandler {
            id: swipe
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: {
                if (!active && Math.abs(centroid.position.x - centroid.pressPosition.x) > bar.width / 3)
                    SnackBarHost.dismiss()
            }
        }

        Row {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12

            Text {
                id: icon
                objectName: "snackBarIcon"
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                horizontalAlignment: Text.AlignHCenter
                text: SnackBarHost.kind === SnackBarHost.Success ? "\u2713" : "!"
                font.pixelSize: 18
                font.bold: true
                color: "white"
            }

            Text {
                objectName: "snackBarMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - icon.width - content.spacing
                       - (action.visible ? action.width + content.spacing : 0)
                text: SnackBarHost.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                lineHeight: 1.5
                color: "white"
            }

            Button {
                id: action
                objectName: "snackBarAction"
                anchors.verticalCenter: parent.verticalCenter
                visible: SnackBarHost.actionLabel !== ""
                flat: true
                text: SnackBarHost.actionLabel
                palette.buttonText: "white"
                onClicked: SnackBarHost.pressAction()
            }
        }
    }
}
