import QtQuick
import QtQuick.Layouts
import Tavoni.App

// The part of the lecture's notes a question was made from, in a sheet that opens at half the window's height and
// settles at a quarter, half or nearly all of it; its button closes it and asks for the place in the full notes.
AppBottomSheet {
    id: sheet

    // Without emoji; empty shows no heading.
    property string heading
    property string markdown

    objectName: "quizNoteSheet"
    isScrollControlled: true
    snapFractions: [0.25, 0.5, 0.95]
    initialFraction: 0.5

    bodyItems: ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        Text {
            objectName: "quizNoteSheetHeading"
            visible: sheet.heading !== ""
            Layout.fillWidth: true
            text: sheet.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: AppTypography.caption.font
            color: AppColors.textSecondary
        }
        NoteMarkdown {
            objectName: "quizNoteSheetText"
            Layout.fillWidth: true
            text: sheet.markdown
        }
    }

    footerItems: ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppColors.softBorder
        }
        AppButton {
            objectName: "quizNoteSheetOpenNotes"
            Layout.fillWidth: true
            Layout.margins: 8
            text: "상세노트에서 앞뒤 보기"
            leadingIcon: AppIcons.notes
            variant: AppButtonVariant.Ghost
            onClicked: sheet.closeWith("openFullNotes")
        }
    }
}
