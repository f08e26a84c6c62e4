pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// Above the title field of the save question: the ended notice once the recorder stopped, else the live line.
Item {
    id: notice

    required property RecordingProgress progress

    implicitWidth: progress.recorderEnded ? endedText.implicitWidth : liveLine.implicitWidth
    implicitHeight: progress.recorderEnded ? endedText.implicitHeight : liveLine.implicitHeight

    Text {
        id: endedText
        objectName: "saveNoticeEnded"
        visible: notice.progress.recorderEnded
        width: notice.width
        text: "녹음이 종료됐어요. 여기까지 녹음된 내용을 저장해 주세요."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.caption.font
        color: AppColors.textSecondary
    }
    RecordingLiveLine {
        id: liveLine
        visible: !notice.progress.recorderEnded
        progress: notice.progress
    }
}
