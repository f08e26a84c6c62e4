pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The solving side of a lecture's quiz pane: the header, the question at the lecture's place in its queue, and
// the navigation bar; or, with nothing to solve, the way back to the collection.
Item {
    id: solverView

    required property string lectureId
    readonly property alias model: solver

    objectName: "quizSolverView"

    QuizSolverModel {
        id: solver
        lectureId: solverView.lectureId
    }

    AppEmptyState {
        objectName: "quizSolverEmpty"
        anchors.fill: parent
        visible: !solver.hasItem
        animate: true
        icon: "\ue8af"
        title: "풀 문제가 없어요"
        message: "문제 모음으로 돌아가 다른 문제를 골라 주세요."
        actionLabel: "문제 모음으로"
        actionHandler: () => solver.backToList()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: solver.hasItem
        spacing: 0

        QuizHeader {
            Layout.fillWidth: true
            solver: solver
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A card for each question and each visit of it, so an answer given on one visit is not the next's.
            Repeater {
                model: solver.hasItem ? [solver.itemKey] : []
                delegate: QuizQuestionCard {
                    required property string modelData
                    anchors.fill: parent
                    solver: solver
                }
            }
        }
        QuizNavigation {
            Layout.fillWidth: true
            solver: solver
        }
    }
}
