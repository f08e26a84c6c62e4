import QtQuick
import Tavoni.App

// One row of a book's self-check card: a chapter's title, the line of a chapter that failed, or a question with its
// tick box, its fold (the whole row takes the tap) and, unfolded, its answer on a green box.
Column {
    id: rowView

    property bookSelfCheckRow entry
    property BookPageLinks pageLinks: null

    readonly property bool isItem: rowView.entry.kind === BookSelfCheckRowKind.Item

    signal tickTapped
    signal foldTapped

    objectName: rowView.isItem ? "bookSelfCheckItem" : "bookSelfCheckLine"

    ReadingText {
        id: chapterTitle
        objectName: "bookSelfCheckChapter"
        width: parent.width
        visible: rowView.entry.kind === BookSelfCheckRowKind.Chapter
        topPadding: 16
        bottomPadding: 16
        plainText: chapterTitle.visible ? rowView.entry.text : ""
        role: "subheading"
    }

    Text {
        id: failedLine
        objectName: failedLine.visible ? "book-check-failed-" + rowView.entry.chapterNo : ""
        width: parent.width
        visible: rowView.entry.kind === BookSelfCheckRowKind.FailedChapter
        topPadding: 4
        bottomPadding: 4
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: failedLine.visible ? rowView.entry.text : ""
        font.pixelSize: 12
        color: AppColors.textSecondary
    }

    Item {
        width: parent.width
        visible: rowView.isItem
        implicitHeight: rowView.isItem ? Math.max(box.height, question.height) + 8 : 0

        StudyCheckBox {
            id: box
            objectName: "book-check-box-" + rowView.entry.index
            y: 4
            ticked: rowView.entry.ticked
            onTapped: rowView.tickTapped()
        }

        Column {
            id: question
            anchors.left: box.right
            anchors.right: parent.right
            y: 4
            spacing: rowView.entry.open ? 8 : 0

            Item {
                objectName: "bookSelfCheckFold"
                width: parent.width
                implicitHeight: questionText.implicitHeight

                ReadingText {
                    id: questionText
                    anchors.left: parent.left
                    anchors.right: foldGlyph.left
                    anchors.rightMargin: 8
                    plainText: rowView.entry.text
                    role: "bodyStrong"
                    decoration: rowView.entry.ticked ? "lineThrough" : ""
                    color: rowView.entry.ticked ? "#6E6E6E" : questionText.style.color
                }
                Text {
                    id: foldGlyph
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 4
                    text: rowView.entry.open ? AppIcons.expanded : AppIcons.collapsed
                    font.family: AppIcons.family
                    font.pixelSize: 16
                    color: AppColors.textSecondary
                }
                AppTapHandler {
                    onTapped: rowView.foldTapped()
                }
            }

            Rectangle {
                objectName: "bookSelfCheckAnswer"
                width: parent.width
                visible: rowView.entry.open
                height: rowView.entry.open ? answer.height + 16 : 0
                radius: 8
                color: AppColors.withOpacity("#10B981", 0.05)

                BookMarkdown {
                    id: answer
                    x: 8
                    y: 8
                    width: parent.width - 16
                    text: rowView.entry.open ? rowView.entry.answer : ""
                    bulletGap: 8
                    selectable: true
                    pageLinks: rowView.pageLinks
                }
            }
        }
    }

    Item {
        width: parent.width
        height: 16
        visible: rowView.isItem

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: "#E6E6E6"
            opacity: 0.4
        }
    }
}
