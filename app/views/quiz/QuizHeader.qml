import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The solver's header: the queue's title, a bar of the part reached with its counter, and the close button.
Rectangle {
    id: header

    required property QuizSolverModel solver
    // Lined up with the card's column on a wide pane.
    readonly property real side: 16 + Math.max(0, width - 672) / 2

    objectName: "quizHeader"
    implicitHeight: row.implicitHeight + 20
    color: AppColors.surface

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: header.side
        anchors.rightMargin: header.side - 8
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "quizHeaderTitle"
                Layout.fillWidth: true
                text: header.solver.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppTypography.label.font
                color: AppColors.textPrimary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle {
                    objectName: "quizProgressBar"
                    Layout.fillWidth: true
                    implicitHeight: 4
                    radius: 2
                    color: AppColors.inputFill
                    Rectangle {
                        objectName: "quizProgressFill"
                        width: parent.width * header.solver.progress
                        height: parent.height
                        radius: 2
                        color: AppColors.accent
                    }
                }
                Text {
                    objectName: "quizCounter"
                    text: (header.solver.position + 1) + " / " + header.solver.total
                    textFormat: Text.PlainText
                    font: AppTypography.caption.font
                    color: AppColors.textSecondary
                }
            }
        }
        AppIconButton {
            objectName: "quizClose"
            icon: AppIcons.clear
            tooltip: "닫기"
            onClicked: header.solver.close()
        }
    }
}
