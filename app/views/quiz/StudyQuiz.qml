pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The lecture's quiz on the study side: its quiz data followed while shown, a banner for quiz items that could not
// be read, and the collection or the solver by the lecture's view state, cross-faded in the wide layouts and slid
// sideways in the phone layout (and outside a detail screen).
Rectangle {
    id: quiz

    required property string lectureId
    readonly property var layout: quiz.DetailLayoutScope.layout
    readonly property bool slides: !layout || layout.shape === DetailShape.Phone

    objectName: "studyQuiz"
    color: AppColors.background

    QuizFollowHandle {
        id: follow
        lectureId: quiz.lectureId
    }
    QuizPaneState {
        id: pane
        lectureId: quiz.lectureId
    }
    QuizAnswerFailureNotice {
        lectureId: quiz.lectureId
        view: quiz
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListDropBanner {
            objectName: "quizDropBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            sites: ["quizSessions", "quizSessionItems", "quizQuestions", "wrongAnswers", "localQuizSessions",
                "localWrongAnswers", "selfCheckAttempts", "localSelfCheckAttempts"]
            scope: quiz.lectureId
            retryHandler: () => follow.reload()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // One of the two switchers at a time; a change of layout makes the shown side anew, which keeps all
            // of its state in the run.
            Repeater {
                model: quiz.slides ? 0 : 1
                delegate: AppFadeSwitcher {
                    objectName: "quizFade"
                    anchors.fill: parent
                    duration: 300
                    key: pane.solving
                    content: pane.solving ? solverSide : collectionSide
                }
            }
            Repeater {
                model: quiz.slides ? 1 : 0
                delegate: OrderedSlideSwitcher {
                    objectName: "quizSlide"
                    anchors.fill: parent
                    duration: 500
                    order: pane.solving ? 1 : 0
                    child: pane.solving ? solverSide : collectionSide
                }
            }
        }
    }

    Component {
        id: collectionSide
        QuizCollectionView {
            lectureId: quiz.lectureId
        }
    }
    Component {
        id: solverSide
        QuizSolverView {
            lectureId: quiz.lectureId
        }
    }
}
