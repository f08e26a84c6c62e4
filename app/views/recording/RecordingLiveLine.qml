pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The recording's time and whether it records, for the save question: it follows the host's reports, so it keeps
// counting while the question is open.
Row {
    id: line

    required property RecordingProgress progress
    readonly property color tone: progress.liveLineRecording ? AppColors.danger : AppColors.textHint

    spacing: 8

    Rectangle {
        objectName: "liveLineDot"
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        radius: 6
        color: line.tone
    }
    Text {
        objectName: "liveLineText"
        anchors.verticalCenter: parent.verticalCenter
        text: line.progress.liveLineText
        textFormat: Text.PlainText
        font: AppTypography.caption.font
        color: line.tone
    }
}
