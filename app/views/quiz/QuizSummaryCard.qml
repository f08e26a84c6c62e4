pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The count of the lecture's questions, a bar split into right, wrong and unanswered, and its legend.
AppCard {
    id: summary

    required property int rightCount
    required property int wrongCount
    required property int unansweredCount
    readonly property int total: rightCount + wrongCount + unansweredCount

    objectName: "quizSummaryCard"
    implicitHeight: content.implicitHeight + 2 * contentInset

    ColumnLayout {
        id: content
        width: summary.width - 2 * summary.contentInset
        spacing: 10

        Text {
            text: "이 강의 문제"
            textFormat: Text.PlainText
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
        Text {
            objectName: "quizSummaryTotal"
            text: summary.total + "문제"
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.bold: true
            color: AppColors.textPrimary
        }
        Row {
            objectName: "quizSummaryBar"
            visible: summary.total >= 1
            Layout.fillWidth: true
            Layout.preferredHeight: 8
            clip: true

            Repeater {
                model: [
                    { count: summary.rightCount, tint: "#10B981" },
                    { count: summary.wrongCount, tint: "#EF4444" },
                    { count: summary.unansweredCount, tint: "#E5E7EB" }
                ]
                delegate: Rectangle {
                    required property var modelData
                    width: summary.total > 0 ? parent.width * modelData.count / summary.total : 0
                    height: 8
                    color: modelData.tint
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 12

            Repeater {
                model: [
                    { label: "맞힘", count: summary.rightCount, tint: "#10B981" },
                    { label: "틀림", count: summary.wrongCount, tint: "#EF4444" },
                    { label: "안 푼 것", count: summary.unansweredCount, tint: "#D1D5DB" }
                ]
                delegate: Row {
                    id: legend
                    required property var modelData
                    spacing: 4
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: 2
                        color: legend.modelData.tint
                    }
                    Text {
                        text: legend.modelData.label + " <b>" + legend.modelData.count + "</b>"
                        textFormat: Text.StyledText
                        font: AppTypography.caption.font
                        color: AppColors.textSecondary
                    }
                }
            }
        }
    }
}
