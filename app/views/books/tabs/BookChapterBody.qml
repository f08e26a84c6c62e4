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
                id: groupItem

                required property bookBlockGroupRow group
                readonly property bool grouped: groupItem.group.anchorId !== ""

                width: content.width

                // The section's anchor, 24 px above its group.
                Item {
                    width: 1
                    height: groupItem.grouped ? 24 : 0
                    ScrollAnchor.anchorId: groupItem.grouped ? groupItem.group.anchorId : undefined
                    ScrollAnchor.registry: body.controller.anchorRegistry
                }

                SubtopicFlashBox {
                    objectName: groupItem.grouped ? "bookSection-" + groupItem.group.anchorId : "bookFlatBlock"
                    width: parent.width
                    flashKey: groupItem.group.anchorId
                    flash: groupItem.grouped ? body.controller.flash : null
                    outsetX: 8
                    outsetY: 6

                    Column {
                        width: parent.width

                        Item {
                            objectName: "bookUnitHeading"
                            width: parent.width
                            visible: groupItem.group.hasHeading
                            implicitHeight: groupItem.group.hasHeading ? Math.max(unitTitle.implicitHeight,
                                                                                   unitPages.implicitHeight) + 8 : 0

                            ReadingText {
                                id: unitTitle
                                anchors.left: parent.left
                                anchors.right: unitPages.left
                                anchors.rightMargin: unitPages.text ? 8 : 0
                                plainText: groupItem.group.hasHeading ? groupItem.group.headingTitle : ""
                                role: "subheading"
                                color: "#0D9668"
                            }
                            BookPageText {
                                id: unitPages
                                anchors.right: parent.right
                                anchors.baseline: unitTitle.baseline
                                padding: 2
                                bookId: body.bookId
                                page: groupItem.group.hasHeading ? groupItem.group.headingFirstPage : 0
                                lastPage: groupItem.group.hasHeading ? groupItem.group.headingLastPage : 0
                                format: BookPageFormat.SectionHead

                                // On an item of its own: a text refuses the presses off its links, and the tap would lose its press.
                                Item {
                                    anchors.fill: parent
                                    AppTapHandler {
                                        onTapped: body.controller.openPage(unitPages.page, body.chapterNo)
                                    }
                                }
                            }
                        }

                        Repeater {
                            model: BookBlockList {
                                group: groupItem.group
                            }

                            delegate: Column {
                                id: blockItem

                                required property bookBlockRow block

                                width: content.width

                                BookMarkdown {
                                    width: parent.width
                                    visible: !blockItem.block.isFigure
                                    text: blockItem.block.isFigure ? "" : blockItem.block.md
                                    bulletGap: 4
                                    selectable: true
                                    hideSubheadings: groupItem.group.hasHeading
                                    pageLinks: body.links
                                }
                                BookFigureView {
                                    width: parent.width
                                    bookId: body.bookId
                                    chapterNo: body.chapterNo
                                    figure: blockItem.block.isFigure ? blockItem.block.figure : ({})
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
                id: lineItem

                required property unreadablePageLine line

                objectName: "book-ocr-failed-" + lineItem.line.page
                width: content.width
                topPadding: 8
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: lineItem.line.text
                font.pixelSize: 12
                font.underline: true
                color: AppColors.textSecondary

                // On an item of its own: a text refuses the presses off its links, and the tap would lose its press.
                Item {
                    anchors.fill: parent
                    AppTapHandler {
                        onTapped: body.controller.openPage(lineItem.line.page, body.chapterNo)
                    }
                }
            }
        }
    }
}
