import QtQuick
import Tavoni.App

// Where a chapter's notes stand when they are not there: failed (with "다시 정리" where the server offers it),
// being made again, or still waiting.
Column {
    id: status

    required property int chapterNo
    // A BookChapterState value.
    required property int chapterState
    required property bool offersRetry

    signal retryRequested

    spacing: 8

    Text {
        objectName: "book-chapter-failed-" + status.chapterNo
        visible: status.chapterState === BookChapterState.Failed
        textFormat: Text.PlainText
        text: "이 장은 정리하지 못했어요"
        font.pixelSize: 14
        color: "#6E6E6E"
    }

    AppButton {
        objectName: "bookChapterRetry"
        visible: status.chapterState === BookChapterState.Failed && status.offersRetry
        variant: AppButtonVariant.Outlined
        text: "다시 정리"
        onClicked: status.retryRequested()
    }

    Row {
        objectName: "book-chapter-retrying"
        visible: status.chapterState === BookChapterState.Retrying
        spacing: 8

        AppSpinner {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            strokeWidth: 2
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "다시 정리하는 중"
            font.pixelSize: 14
            color: "#6E6E6E"
        }
    }

    Text {
        visible: status.chapterState === BookChapterState.Waiting
        textFormat: Text.PlainText
        text: "정리를 기다리는 중이에요"
        font.pixelSize: 14
        color: "#6E6E6E"
    }
}
