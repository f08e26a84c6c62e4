pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The at-a-glance text of a lecture in three cards: its lead, the "한눈에" body (without its first heading, which
// the card's title replaces) with the edit button when the screen allows editing, and the self-check questions,
// each with a tick box that is saved and a tap area that unfolds its answer on this screen only.
Column {
    id: view

    required property string markdown
    required property string lectureId
    // The summary may be edited: the edit button shows and `editRequested` follows its tap.
    property bool canEdit: false

    signal editRequested

    StudyCheckSync {
        id: sync
        objectName: "studyCheckSync"
        lectureId: view.lectureId
        shown: view.ShownScope.shown && view.visible
    }

    StudyCheckModel {
        id: items
        objectName: "studyCheckModel"
        markdown: view.markdown
        checked: sync.checked
    }

    ReadingCard {
        objectName: "studyCheckLead"
        width: view.width
        visible: items.lead !== ""
        topPadding: 16
        bottomPadding: 16

        NoteMarkdown {
            width: parent.width
            text: items.lead
            role: "bodyRelaxed"
            selectable: true
        }
    }

    Item {
        width: 1
        height: 12
        visible: items.lead !== ""
    }

    ReadingCard {
        objectName: "studyCheckGlance"
        width: view.width
        visible: items.body !== ""
        topPadding: 16
        bottomPadding: 16

        CardTitleRow {
            objectName: "studyCheckTitleRow"
            width: parent.width
            title: "한눈에"
            trailing: [
                NoteToolIconButton {
                    objectName: "editStudyCheck"
                    visible: view.canEdit
                    icon: AppIcons.edit
                    tooltip: "한눈에 고치기"
                    onClicked: view.editRequested()
                }
            ]
        }

        NoteMarkdown {
            objectName: "studyCheckText"
            width: parent.width
            text: items.body
            role: "bodyRelaxed"
            selectable: true
            bulletGap: 8
        }
    }

    Item {
        width: 1
        height: 12
        visible: items.count > 0
    }

    ReadingCard {
        id: checkCard
        objectName: "studyCheckItems"
        width: view.width
        visible: items.count > 0
        topPadding: 16
        bottomPadding: 16

        CardTitleRow {
            width: parent.width
            title: "스스로 점검"
        }

        Text {
            width: parent.width
            text: "안 보고 답할 수 있는지 확인하고, 탭하면 정답이 펼쳐져요."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTypography.smallLabel.font
            color: AppColors.textSecondary
            bottomPadding: 8
        }

        Repeater {
            model: items

            Column {
                id: row

                required property int index
                required property string question
                required property string answer
                required property bool ticked
                required property bool open

                objectName: "studyCheckRow" + index
                width: checkCard.contentWidth
                topPadding: 10
                bottomPadding: 10
                spacing: 8

                Item {
                    width: parent.width
                    height: Math.max(box.height, questionArea.height)

                    StudyCheckBox {
                        id: box
                        objectName: "studyCheckBox"
                        ticked: row.ticked
                        onTapped: sync.toggleChecked(row.index)
                    }

                    Item {
                        id: questionArea
                        objectName: "studyCheckQuestion"
                        anchors.left: box.right
                        anchors.right: parent.right
                        height: questionText.height

                        ReadingText {
                            id: questionText
                            objectName: "studyCheckQuestionText"
                            anchors.left: parent.left
                            anchors.right: openGlyph.left
                            anchors.rightMargin: 8
                            plainText: row.question
                            role: view.WideReadingScope.inside ? "body" : "bodyStrong"
                            decoration: row.ticked ? "lineThrough" : ""
                            color: row.ticked ? AppColors.textSecondary : style.color
                        }

                        Text {
                            id: openGlyph
                            objectName: "studyCheckOpenGlyph"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.topMargin: 4
                            text: row.open ? AppIcons.expanded : AppIcons.collapsed
                            font.family: AppIcons.family
                            font.pixelSize: 14
                            color: AppColors.textSecondary
                        }

                        AppTapHandler {
                            onTapped: items.toggleOpen(row.index)
                        }
                    }
                }

                Rectangle {
                    objectName: "studyCheckAnswer"
                    visible: row.open
                    x: box.width
                    width: parent.width - box.width
                    height: answerText.height + 20
                    radius: 8
                    color: AppColors.withOpacity(AppColors.accent, 0.05)

                    NoteMarkdown {
                        id: answerText
                        x: 10
                        y: 10
                        width: parent.width - 20
                        text: row.answer
                        role: "bodyRelaxed"
                        selectable: true
                        bulletGap: 8
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: AppColors.border
                }
            }
        }
    }
}
