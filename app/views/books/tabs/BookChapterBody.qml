pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// A done chapter's notes: the blocks in their section groups (each under its anchor "n#s", lit on arrival), the
// figures, and a line for each page of the chapter the server could not read. Drawing it counts the book as opened.
BookOpenedOnDraw {
    id: body

    required property int chapterNo
    required property BookNotesController controller
    readonly property BookPageLinks links: body.controller.linksFor(body.chapterNo)

    tab: BookView.Notes
    ready: true
    implicitHeight: content.implicitHeight

    BookChapterBodyState {
        id: bodyState
        bookId: body.bookId
        chapterNo: body.chapterNo
    }

    Column {
        id: content
        width: body.width

        Item {
            width: parent.width
            height: 52
            visible: bodyState.loading

            AppSpinner {
                anchors.centerIn: parent
                width: 20
                height: 20
                strokeWidth: 2
            }
        }

        AppErrorBanner {
            objectName: "bookChapterBodyFailed"
            width: parent.width
            visible: bodyState.failed
            message: "이 장의 정리를 불러오지 못했어요."
            actionLabel: "다시 시도"
            actionHandler: () => bodyState.retry()
        }

        Repeater {
            model: bodyState.groups

            delegate: Column {
                id: group

                required property var modelData
                readonly property bool grouped: group.modelData.anchorId !== ""

                width: content.width

                // The section's anchor, 24 px above its group.
                Item {
                    width: 1
                    height: group.grouped ? 24 : 0
                    ScrollAnchor.anchorId: group.grouped ? group.modelData.anchorId : undefined
                    ScrollAnchor.registry: body.controller.anchorRegistry
                }

                SubtopicFlashBox {
                    objectName: group.grouped ? "bookSection-" + group.modelData.anchorId : "bookFlatBlock"
                    width: parent.width
                    flashKey: group.modelData.anchorId
                    flash: group.grouped ? body.controller.flash : null
                    outsetX: 8
                    outsetY: 6

                    Column {
                        width: parent.width

                        Item {
                            objectName: "bookUnitHeading"
                            width: parent.width
                            visible: group.modelData.hasHeading
                            implicitHeight: group.modelData.hasHeading ? Math.max(unitTitle.implicitHeight,
                                                                                   unitPages.implicitHeight) + 8 : 0

                            ReadingText {
                                id: unitTitle
                                anchors.left: parent.left
                                anchors.right: unitPages.left
                                anchors.rightMargin: unitPages.text ? 8 : 0
                                plainText: group.modelData.hasHeading ? group.modelData.headingTitle : ""
                                role: "subheading"
                                color: "#0D9668"
                            }
                            BookPageText {
                                id: unitPages
                                anchors.right: parent.right
                                anchors.baseline: unitTitle.baseline
                                padding: 2
                                bookId: body.bookId
                                page: group.modelData.hasHeading ? group.modelData.headingFirstPage : 0
                                lastPage: group.modelData.hasHeading ? group.modelData.headingLastPage : 0
                                format: BookPageFormat.SectionHead

                                TapHandler {
                                    onTapped: body.controller.openPage(unitPages.page, body.chapterNo)
                                }
                            }
                        }

                        Repeater {
                            model: group.modelData.blocks

                            delegate: Column {
                                id: block

                                required property var modelData

                                width: content.width

                                BookMarkdown {
                                    width: parent.width
                                    visible: !block.modelData.isFigure
                                    text: block.modelData.isFigure ? "" : block.modelData.md
                                    bulletGap: 4
                                    selectable: true
                                    hideSubheadings: group.modelData.hasHeading
                                    pageLinks: body.links
                                }
                                BookFigureView {
                                    width: parent.width
                                    bookId: body.bookId
                                    chapterNo: body.chapterNo
                                    figure: block.modelData.isFigure ? block.modelData.figure : ({})
                                    onOpenPage: page => body.controller.openPage(page, body.chapterNo)
                                }
                            }
                        }
                    }
                }
            }
        }

        Repeater {
            model: bodyState.unreadableLines

            delegate: Text {
                id: line

                required property var modelData

                objectName: "book-ocr-failed-" + line.modelData.page
                width: content.width
                topPadding: 8
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: line.modelData.text
                font.pixelSize: 12
                font.underline: true
                color: AppColors.textSecondary

                TapHandler {
                    onTapped: body.controller.openPage(line.modelData.page, body.chapterNo)
                }
            }
        }
    }
}
