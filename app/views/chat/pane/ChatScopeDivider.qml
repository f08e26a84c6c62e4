import QtQuick
import Tavoni.App

// Above a unified question asked in another scope: the line that says so, centred between two thin rules.
Item {
    id: divider

    property string text

    objectName: "unifiedScopeDivider"
    implicitHeight: visible ? label.implicitHeight + 24 : 0

    Rectangle {
        anchors.verticalCenter: label.verticalCenter
        x: 0
        width: Math.max(0, label.x - 8)
        height: 1
        color: AppColors.border
    }
    Text {
        id: label
        objectName: "unifiedScopeDividerText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, divider.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: divider.text
        textFormat: Text.PlainText
        font: AppTypography.caption.font
        color: AppColors.textSecondary
    }
    Rectangle {
        anchors.verticalCenter: label.verticalCenter
        x: label.x + label.width + 8
        width: Math.max(0, divider.width - x)
        height: 1
        color: AppColors.border
    }
}
