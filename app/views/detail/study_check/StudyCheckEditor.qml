pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The form of the at-a-glance editor: the head in a field of its own and, per self-check question, a question and
// an answer field kept on one line. Only the words change: no question is added, removed or moved. Saving without
// a change cancels; a save the text format refuses shows why and keeps every edit.
Column {
    id: editor

    required property string markdown
    // The page is saving: every field and both buttons wait.
    property bool busy: false
    // The page put a kept draft into the text: saving goes ahead even without typing.
    property bool draftAttached: false

    signal dirtyChanged(bool dirty)
    signal saveRequested(string text)
    signal cancelRequested

    spacing: 8

    // The editor opens with the caret in its first field.
    OpeningFocus {
        scope: editor
    }

    StudyCheckEditModel {
        id: editModel
        objectName: "studyCheckEditModel"
        markdown: editor.markdown
        draftAttached: editor.draftAttached
        onDirtyChanged: dirty => editor.dirtyChanged(dirty)
        onSaveRequested: text => editor.saveRequested(text)
        onCancelRequested: editor.cancelRequested()
    }

    Text {
        width: editor.width
        text: "글자만 고칠 수 있어요. 문항을 지우거나 순서를 바꿀 수는 없어요.\n질문·답은 한 줄로 저장돼요 — 줄을 바꾸면 공백으로 이어 붙습니다."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.smallLabel.font
        color: AppColors.textSecondary
    }

    Text {
        text: "한눈에"
        textFormat: Text.PlainText
        font: AppTypography.bodyMedium.font
        color: AppColors.textPrimary
        topPadding: 8
    }

    FormattedTextArea {
        objectName: "studyCheckHeadField"
        width: editor.width
        minimumLines: 5
        enabled: !editor.busy
        font: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font
        text: editModel.head
        onTextChanged: editModel.head = text
    }

    Repeater {
        model: editModel

        Column {
            id: item

            required property int index
            required property int number
            required property string question
            required property string answer

            objectName: "studyCheckItemEditor" + index
            width: editor.width
            spacing: 4
            topPadding: 8

            Text {
                text: item.number + "번 문항"
                textFormat: Text.PlainText
                font: AppTypography.bodyMedium.font
                color: AppColors.textPrimary
            }

            Text {
                text: "질문"
                textFormat: Text.PlainText
                font: AppTypography.smallLabel.font
                color: AppColors.textSecondary
            }

            FormattedTextArea {
                objectName: "studyCheckQuestionField"
                width: parent.width
                minimumLines: 1
                enabled: !editor.busy
                font: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font
                formatter: FoldNewlines {}
                text: item.question
                onTextChanged: editModel.setQuestion(item.index, text)
            }

            Text {
                text: "답"
                textFormat: Text.PlainText
                font: AppTypography.smallLabel.font
                color: AppColors.textSecondary
            }

            FormattedTextArea {
                objectName: "studyCheckAnswerField"
                width: parent.width
                minimumLines: 2
                enabled: !editor.busy
                font: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font
                formatter: FoldNewlines {}
                text: item.answer
                onTextChanged: editModel.setAnswer(item.index, text)
            }
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 8
        topPadding: 8

        AppButton {
            objectName: "studyCheckCancel"
            text: "취소"
            variant: AppButtonVariant.Ghost
            enabled: !editor.busy
            onClicked: editor.cancelRequested()
        }

        AppButton {
            objectName: "studyCheckSave"
            text: "저장"
            variant: AppButtonVariant.Primary
            enabled: !editor.busy
            loading: editor.busy
            onClicked: editModel.save()
        }
    }
}
