import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// Back to where the page was opened from: a dark pill with a back arrow and where it leads.
Item {
    id: button

    required property string label

    signal tapped

    implicitWidth: Math.min(row.implicitWidth + 32, maximumWidth)
    implicitHeight: row.implicitHeight + 24
    property real maximumWidth: 320

    RectangularGlow {
        anchors.fill: pill
        glowRadius: 4
        cornerRadius: pill.radius + glowRadius
        color: AppColors.withOpacity("black", 0.3)
    }

    Rectangle {
        id: pill
        objectName: "book-return-button"
        anchors.fill: parent
        radius: height / 2
        color: "#1B1B1B"

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: AppIcons.back
                font.family: AppIcons.family
                font.pixelSize: 16
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.maximumWidth - 56)
                text: button.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "white"
            }
        }

        AppTapHandler {
            cursorShape: Qt.PointingHandCursor
            onTapped: button.tapped()
        }
    }
}
