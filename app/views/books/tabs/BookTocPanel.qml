pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A book's table of contents: each chapter with its first page and, for finished chapters when asked, its
// sections. A tap picks a chapter (section -1) or a section; sections without a page may be greyed out and inert.
ListView {
    id: panel

    required property string bookId
    property bool greySectionsWithoutPage: false
    property bool showSections: true

    signal picked(int chapterNo, int sectionIndex)

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 16
    bottomMargin: 16

    delegate: Column {
        id: entry

        required property int chapterNo
        required property string title
        required property int firstPage
        required property int chapterState
        required property bookChapterSections sections

        width: ListView.view.width

        Item {
            objectName: "book-toc-chapter-" + entry.chapterNo
            width: parent.width
            implicitHeight: chapterTitle.implicitHeight + 12

            KeepAllText {
                id: chapterTitle
                x: 16
                y: 8
                width: parent.width - 32 - 8 - chapterPage.implicitWidth
                plainText: entry.title
                font.pixelSize: 18
                font.bold: true
                color: AppColors.textPrimary
            }
            BookPageText {
                id: chapterPage
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.baseline: chapterTitle.baseline
                bookId: panel.bookId
                page: entry.firstPage
            }
            AppTapHandler {
                onTapped: panel.picked(entry.chapterNo, -1)
            }
        }

        Repeater {
            model: BookSectionList {
                sections: entry.sections
                listed: panel.showSections && entry.chapterState === BookChapterState.Done
            }

            delegate: Item {
                id: sectionItem

                required property bookSectionRow section
                required property int index
                readonly property bool inert: panel.greySectionsWithoutPage && sectionItem.section.firstPage <= 0

                objectName: "book-toc-section-" + entry.chapterNo + "-" + sectionItem.index
                width: entry.width
                implicitHeight: sectionTitle.implicitHeight + 8

                KeepAllText {
                    id: sectionTitle
                    x: 32
                    y: 4
                    width: parent.width - 48 - (sectionPage.text ? 8 + sectionPage.implicitWidth : 0)
                    plainText: sectionItem.section.title
                    font.pixelSize: 12
                    color: sectionItem.inert ? "#9E9E9E" : "#6E6E6E"
                }
                BookPageText {
                    id: sectionPage
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.baseline: sectionTitle.baseline
                    visible: sectionItem.section.firstPage > 0
                    bookId: panel.bookId
                    page: sectionItem.section.firstPage
                    font.pixelSize: 10
                }
                AppTapHandler {
                    enabled: !sectionItem.inert
                    onTapped: panel.picked(entry.chapterNo, sectionItem.index)
                }
            }
        }

        Item {
            width: 1
            height: 8
        }
    }
}
