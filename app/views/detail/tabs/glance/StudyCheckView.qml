import QtQuick
import Tavoni.App

// The at-a-glance body of a lecture: its summary as notes Markdown in a card titled "한눈에", with the edit button
// only when the screen allows editing. The self-check ticks are not drawn here yet; the summary's self-check
// questions read as the text they are.
ReadingCard {
    id: view

    required property string markdown
    required property string lectureId
    // The summary may be edited: the edit button shows and `editRequested` follows its tap.
    property bool canEdit: false

    signal editRequested

    topPadding: 16
    bottomPadding: 16
    visible: markdown.trim().length > 0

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

    Item {
        width: 1
        height: 8
    }

    NoteMarkdown {
        objectName: "studyCheckText"
        width: parent.width
        text: view.markdown
        role: "bodyRelaxed"
    }
}
