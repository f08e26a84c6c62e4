import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A storage option: its title and explanation, and a switch in the accent colour when on. The switch shows what
// `checked` says; a tap only asks for the other position through `toggled`.
Item {
    id: row

    required property string title
    required property string explanation
    property bool checked: false

    signal toggled(bool on)

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight) + 24

    Column {
        id: texts
        x: 16
        width: parent.width - 32 - toggle.width - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.reweighted(AppTypography.bodyMedium, 500).font
            color: AppColors.textPrimary
        }
        Text {
            width: parent.width
            text: row.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
    }
    T.Switch {
        id: toggle
        objectName: "settingsSwitch"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 44
        implicitHeight: 26
        checked: row.checked
        Accessible.name: row.title
        onToggled: {
            const wanted = checked;
            // The row's owner decides; the switch returns to what it is told.
            checked = Qt.binding(() => row.checked);
            row.toggled(wanted);
        }

        indicator: Rectangle {
            width: 44
            height: 26
            radius: 13
            color: toggle.checked ? AppColors.accent : AppColors.border

            Rectangle {
                x: toggle.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                radius: 10
                color: "white"
            }
        }
    }
}
