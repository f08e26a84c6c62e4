pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// One question of the solver, made for one visit of it: the question, its options or its model answer, the
// explanation and the way to the notes once the answer side is open, and for questions the user grades, "정답 확인"
// or the two grades.
Flickable {
    id: card

    required property QuizSolverModel solver
    readonly property alias model: cardModel

    objectName: "quizQuestionCard"
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    QuizCardModel {
        id: cardModel
        solver: card.solver
        view: card
    }

    ColumnLayout {
        id: column
        readonly property real side: 16 + Math.max(0, card.width - 672) / 2
        x: side
        y: 16
        width: card.width - 2 * side
        spacing: 12

        // The question.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: questionRow.implicitHeight + 32
            radius: 12
            color: AppColors.surfaceMuted
            RowLayout {
                id: questionRow
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 24
                    implicitHeight: 24
                    radius: 6
                    color: AppColors.accent
                    Text {
                        anchors.centerIn: parent
                        text: "Q"
                        font.pixelSize: 13
                        font.bold: true
                        color: AppColors.surface
                    }
                }
                Text {
                    objectName: "quizQuestionText"
                    Layout.fillWidth: true
                    text: cardModel.question
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: ReadingTypography.scaledStyle("bodyStrong", ReadingScaleStore.factor).font
                    color: AppColors.textPrimary
                }
            }
        }

        // O and X side by side; the options of a multiple choice one under the other.
        GridLayout {
            Layout.fillWidth: true
            columns: cardModel.sideBySide ? 2 : 1
            columnSpacing: 8
            rowSpacing: 8
            Repeater {
                model: cardModel.options
                delegate: QuizOptionButton {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onTapped: cardModel.tapOption(option.index)
                }
            }
        }

        // The model answer.
        Rectangle {
            objectName: "quizModelAnswer"
            visible: cardModel.answerBox === QuizAnswerBox.Model
            Layout.fillWidth: true
            implicitHeight: modelColumn.implicitHeight + 32
            radius: 12
            color: AppColors.surfaceMuted
            ColumnLayout {
                id: modelColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 6
                Text {
                    text: "모범 답안"
                    textFormat: Text.PlainText
                    font: AppTypography.label.font
                    color: AppColors.textSecondary
                }
                Text {
                    Layout.fillWidth: true
                    text: cardModel.answerText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font
                    color: AppColors.textPrimary
                }
            }
        }
        Rectangle {
            objectName: "quizCorrectAnswer"
            visible: cardModel.answerBox === QuizAnswerBox.Correct
            Layout.fillWidth: true
            implicitHeight: correctRow.implicitHeight + 28
            radius: 12
            color: "#ECFDF5"
            RowLayout {
                id: correctRow
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 8
                Text {
                    Layout.alignment: Qt.AlignTop
                    // Level with the first line of the answer.
                    Layout.topMargin: 3
                    text: AppIcons.success
                    font.family: AppIcons.family
                    font.pixelSize: 20
                    color: "#10B981"
                }
                Text {
                    Layout.fillWidth: true
                    text: "정답: " + cardModel.answerText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font.pixelSize
                    font.bold: true
                    color: "#047857"
                }
            }
        }

        // The explanation.
        Rectangle {
            objectName: "quizExplanation"
            visible: cardModel.showsExplanation
            Layout.fillWidth: true
            implicitHeight: explanationColumn.implicitHeight + 32
            radius: 12
            color: "#ECFDF5"
            ColumnLayout {
                id: explanationColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 6
                RowLayout {
                    spacing: 4
                    Text {
                        text: AppIcons.hint
                        font.family: AppIcons.family
                        font.pixelSize: 16
                        color: "#059669"
                    }
                    Text {
                        text: "해설"
                        textFormat: Text.PlainText
                        font: AppTypography.label.font
                        color: "#059669"
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: cardModel.explanation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font
                    color: AppColors.textPrimary
                }
            }
        }

        AppButton {
            objectName: "quizOpenNotes"
            visible: cardModel.showsNoteLink
            Layout.fillWidth: true
            text: "노트에서 보기"
            leadingIcon: AppIcons.notes
            variant: AppButtonVariant.Secondary
            onClicked: cardModel.openNotes()
        }

        AppButton {
            objectName: "quizReveal"
            visible: cardModel.foot === QuizCardFoot.Reveal
            Layout.fillWidth: true
            text: "정답 확인"
            onClicked: cardModel.reveal()
        }

        RowLayout {
            visible: cardModel.foot === QuizCardFoot.Grade
            Layout.fillWidth: true
            spacing: 8
            AppButton {
                objectName: "quizGradeUnknown"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "몰랐다"
                variant: AppButtonVariant.Secondary
                onClicked: cardModel.grade(false)
            }
            AppButton {
                objectName: "quizGradeKnown"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "알았다"
                onClicked: cardModel.grade(true)
            }
        }
    }
}
