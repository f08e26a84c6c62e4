import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The bar under a question: "이전 문제" on the left, "다음 문제" (or "퀴즈 종료" on the last question) on the
// right. It takes no room when it has neither.
Rectangle {
    id: bar

    required property QuizSolverModel solver
    // Lined up with the card's column on a wide pane.
    readonly property real side: 16 + Math.max(0, width - 672) / 2

    objectName: "quizNavigation"
    visible: solver.showsBar
    implicitHeight: visible ? row.implicitHeight + 24 : 0
    color: AppColors.surface

    Rectangle {
        width: parent.width
        height: 1
        color: AppColors.softBorder
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: bar.side
        anchors.rightMargin: bar.side
        spacing: 8

        AppButton {
            objectName: "quizPrevious"
            visible: bar.solver.hasPrevious
            text: "이전 문제"
            variant: AppButtonVariant.Secondary
            onClicked: bar.solver.previous()
        }
        Item {
            Layout.fillWidth: true
        }
        AppButton {
            objectName: "quizNext"
            visible: bar.solver.showNext
            text: bar.solver.isLast ? "퀴즈 종료" : "다음 문제"
            onClicked: bar.solver.next()
        }
    }
}
