pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// One major's key-point box as a card: the numbered title with its tools, then each point with its green label line
// and its text, in a flash box under the key "i#j". The card only lays out `keyPoints` and reports taps; the key
// points tab decides what they do.
ReadingCard {
    id: card

    property keyPointsCard keyPoints
    property ScrollAnchorRegistry anchorRegistry: null
    property SubtopicFlashState flash: null

    // A tap on the title of a card with a start.
    signal titleTapped
    // The chevron of a card whose box is not paired with its subtopics: the notes of the whole major.
    signal notesRequested
    signal labelTapped(int point)
    signal pointTapped(int point)
    signal editRequested
    signal copyRequested

    bottomMargin: 12
    topPadding: 16
    bottomPadding: 16

    CardTitleRow {
        objectName: "keyPointsTitleRow"
        width: parent.width
        title: card.keyPoints.shownTitle
        titleTappable: card.keyPoints.playable
        onTitleTapped: card.titleTapped()
        trailing: [
            NoteToolIconButton {
                objectName: "cardNotesChevron"
                visible: card.keyPoints.chevron
                icon: AppIcons.chevronRight
                onClicked: card.notesRequested()
            },
            NoteToolIconButton {
                objectName: "editKeyPoints"
                visible: card.keyPoints.canEdit
                icon: AppIcons.edit
                tooltip: "핵심 요약 고치기"
                onClicked: card.editRequested()
            },
            CopyIconButton {
                objectName: "copyKeyPoints"
                onClicked: card.copyRequested()
            }
        ]
    }

    Repeater {
        model: KeyPointList {
            keyPoints: card.keyPoints
        }

        delegate: Item {
            id: point

            required property keyPoint keyPoint
            required property int index
            readonly property bool hasLabel: keyPoint.label !== ""
            readonly property bool hasBody: keyPoint.body !== ""

            // The card's column, which is not its parent yet while the Repeater makes it.
            width: card.contentWidth
            implicitHeight: flashBox.y + flashBox.height

            SubtopicFlashBox {
                id: flashBox
                objectName: "keyPoint"
                y: point.index === 0 ? 8 : 24
                width: parent.width
                flashKey: point.keyPoint.anchorKey
                flash: card.flash
                outsetX: 8
                outsetY: 6
                ScrollAnchor.anchorId: point.keyPoint.anchorKey
                ScrollAnchor.registry: card.anchorRegistry

                Column {
                    width: parent.width

                    Item {
                        objectName: "pointLabelRow"
                        width: parent.width
                        implicitHeight: Math.max(label.implicitHeight, trailing.implicitHeight)
                        visible: point.hasLabel

                        ReadingText {
                            id: label
                            objectName: "pointLabel"
                            anchors.left: parent.left
                            anchors.right: trailing.left
                            anchors.rightMargin: point.keyPoint.hasSubIndex ? 8 : 0
                            role: "subheading"
                            color: AppColors.deepGreen
                            plainText: point.keyPoint.label
                        }
                        ReadingFirstLineTrailing {
                            id: trailing
                            anchors.right: parent.right
                            visible: point.keyPoint.hasSubIndex
                            width: point.keyPoint.hasSubIndex ? implicitWidth : 0
                            role: "subheading"
                            size: 18

                            Row {
                                spacing: 4

                                Text {
                                    objectName: "pointStart"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: point.keyPoint.hasStart
                                    text: point.keyPoint.startLabel
                                    font.pixelSize: 12
                                    color: AppColors.textSecondary
                                }
                                Text {
                                    objectName: "pointNotesChevron"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AppIcons.chevronRight
                                    font.family: AppIcons.family
                                    font.pixelSize: 16
                                    color: AppColors.textSecondary
                                }
                            }
                        }

                        AppTapHandler {
                            onTapped: card.labelTapped(point.index)
                        }
                    }

                    Item {
                        width: parent.width
                        height: 8
                        visible: point.hasLabel && point.hasBody
                    }

                    Item {
                        objectName: "pointBody"
                        width: parent.width
                        implicitHeight: body.implicitHeight
                        visible: point.hasBody

                        NoteMarkdown {
                            id: body
                            width: parent.width
                            text: point.keyPoint.body
                            role: "bodyRelaxed"
                            bulletGap: 4
                        }
                        // Over the text, which would keep the press for its links otherwise.
                        Item {
                            anchors.fill: parent

                            AppTapHandler {
                                onTapped: card.pointTapped(point.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
