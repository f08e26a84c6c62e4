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
        required property var sections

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
            TapHandler {
                onTapped: panel.picked(entry.chapterNo, -1)
            }
        }

        Repeater {
            model: panel.showSections && entry.chapterState === BookChapterState.Done ? entry.sections : []

            delegate: Item {
                id: section

                required property var modelData
                required property int index
                readonly property bool inert: panel.greySectionsWithoutPage && section.modelData.firstPage <= 0

                objectName: "book-toc-section-" + entry.chapterNo + "-" + section.index
                width: entry.width
                implicitHeight: sectionTitle.implicitHeight + 8

                KeepAllText {
                    id: sectionTitle
                    x: 32
                    y: 4
                    width: parent.width - 48 - (sectionPage.text ? 8 + sectionPage.implicitWidth : 0)
                    plainText: section.modelData.title
                    font.pixelSize: 12
                    color: section.inert ? "#9E9E9E" : "#6E6E6E"
                }
                BookPageText {
                    id: sectionPage
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.baseline: sectionTitle.baseline
                    visible: section.modelData.firstPage > 0
                    bookId: panel.bookId
                    page: section.modelData.firstPage
                    font.pixelSize: 10
                }
                TapHandler {
                    enabled: !section.inert
                    onTapped: panel.picked(entry.chapterNo, section.index)
                }
            }
        }

        Item {
            width: 1
            height: 8
        }
    }
}
