import QtQuick
import QtQuick.Layouts
import Tavoni.App

// A button that starts a solving queue: a title over a small subtitle. The primary one is green with white text,
// the others white with a coloured border. Disabled, it is drawn faint and ignores taps.
Rectangle {
    id: button

    required property string title
    property string subtitle
    property bool primary: false
    property color titleColor: AppColors.textPrimary
    property color borderColor: AppColors.border

    signal clicked

    implicitHeight: texts.implicitHeight + 24
    radius: 12
    color: primary ? AppColors.accent : AppColors.surface
    border.width: primary ? 0 : 1
    border.color: borderColor
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.name: title

    ColumnLayout {
        id: texts
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 2
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: button.title
            textFormat: Text.PlainText
            font.pixelSize: AppTypography.bodyLarge.font.pixelSize
            font.bold: true
            color: button.primary ? AppColors.surface : button.titleColor
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: button.subtitle
            textFormat: Text.PlainText
            font: AppTypography.caption.font
            color: button.primary ? AppColors.surface : AppColors.textSecondary
        }
    }
    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
    AppTapHandler {
        enabled: button.enabled
        onTapped: button.clicked()
    }
}
