pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The editor of one major: its title, one field per part of its body (or the one field of its box), and the
// restore, cancel and save buttons. Headings cannot be typed or pasted in; only the words change.
Column {
    id: editor

    required property NoteMajorEditorModel model
    property bool busy: false
    // "AI 원본으로" is offered (the unedited version arrived) and would change something.
    property bool restoreOffered: false
    property bool canRestore: false

    signal restoreRequested

    spacing: 8

    readonly property var fieldFont: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor).font

    // The editor opens with the caret in its first field.
    OpeningFocus {
        scope: editor
    }

    Text {
        objectName: "noteMajorTitle"
        width: editor.width
        text: editor.model.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.reweighted(AppTypography.title, 700).font
        color: AppColors.textPrimary
    }

    Text {
        width: editor.width
        text: "글자만 고칠 수 있어요. `-`, `**` 같은 표시는 그대로 두세요."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.smallLabel.font
        color: AppColors.textSecondary
    }

    Text {
        objectName: "noteHeadingWarning"
        width: editor.width
        visible: editor.model.headingRejected
        text: "줄 맨 앞에 `##`·`###`을 새로 넣을 수는 없어요 — 제목 줄이 되어 노트 구조가 바뀌어요."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.smallLabel.font
        color: AppColors.danger
    }

    Text {
        objectName: "noteEmptyNotice"
        width: editor.width
        visible: editor.model.emptyNotice !== ""
        text: editor.model.emptyNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.bodyMedium.font
        color: AppColors.textSecondary
    }

    FormattedTextArea {
        objectName: "noteBoxField"
        visible: editor.model.hasBox
        width: editor.width
        minimumLines: 3
        enabled: !editor.busy
        font: editor.fieldFont
        formatter: BlockHeadingLines {
            allowed: editor.model.boxHeadingLines
            onRefused: editor.model.rejectHeading()
        }
        text: editor.model.boxText
        onTextChanged: editor.model.boxText = text
    }

    Repeater {
        model: editor.model

        Column {
            id: part

            required property int index
            required property string label
            required property string text
            required property int headingLines

            objectName: "notePartEditor" + index
            width: editor.width
            spacing: 4
            topPadding: 8

            Text {
                visible: part.label !== ""
                width: part.width
                text: part.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.reweighted(AppTypography.bodyMedium, 700).font
                color: AppColors.textPrimary
            }

            FormattedTextArea {
                objectName: "notePartField"
                width: part.width
                minimumLines: 3
                enabled: !editor.busy
                font: editor.fieldFont
                formatter: BlockHeadingLines {
                    allowed: part.headingLines
                    onRefused: editor.model.rejectHeading()
                }
                text: part.text
                onTextChanged: editor.model.setPartText(part.index, text)
            }
        }
    }

    Item {
        width: editor.width
        height: buttons.height + 8

        AppButton {
            objectName: "noteRestore"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            text: "AI 원본으로"
            leadingIcon: AppIcons.hint
            variant: AppButtonVariant.Ghost
            enabled: editor.restoreOffered && editor.canRestore && !editor.busy
            onClicked: editor.restoreRequested()
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8

            AppButton {
                objectName: "noteCancel"
                text: "취소"
                variant: AppButtonVariant.Ghost
                enabled: !editor.busy
                onClicked: editor.model.cancelRequested()
            }
            AppButton {
                objectName: "noteSave"
                text: "저장"
                variant: AppButtonVariant.Primary
                enabled: !editor.busy
                loading: editor.busy
                onClicked: editor.model.save()
            }
        }
    }
}
