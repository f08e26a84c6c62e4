pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavoni.App

// One lecture card of the dashboard list. What it shows comes worked out in `row`; the card lays it out, narrow
// (icon beside the title) or wide (icon beside everything), and reports taps and button presses.
Item {
    id: card

    // The `Lecture` value: its title is read here.
    property var lecture
    property lectureRowView row
    property string dateText
    property bool selected: false
    property bool selectionMode: false
    property bool wide: false
    // The card's ink follows the box's rounded corner at its top or bottom edge.
    property bool roundTop: false
    property bool roundBottom: false

    signal tapped
    signal longPressed
    signal buttonAction(int action)

    readonly property bool highlighted: hover.hovered || selected
    readonly property real padding: 16
    readonly property real titleLineHeight: 16 * 1.35
    readonly property real iconBoxSize: wide ? 36 : 24

    implicitHeight: 2 * padding + body.height + (details.implicitHeight > 0 ? 8 + details.implicitHeight : 0)

    HoverHandler {
        id: hover
    }

    LectureBoxShape {
        anchors.fill: parent
        roundTop: card.roundTop
        roundBottom: card.roundBottom
        fillColor: card.selected ? AppColors.withOpacity(AppColors.accent, 0.05) : "transparent"
        animated: true
    }

    // The body takes taps the buttons leave; it sits beneath them.
    MouseArea {
        objectName: "rowBody"
        anchors.fill: parent
        onClicked: card.tapped()
        onPressAndHold: if (card.row.bodyLongPress)
            card.longPressed()

        AppFocusRing {
            onActivated: card.tapped()
        }
    }

    Rectangle {
        objectName: "unreadDot"
        visible: card.row.showUnreadDot
        x: 4
        y: card.padding + card.titleLineHeight / 2 - height / 2
        width: 8
        height: 8
        radius: 4
        color: AppColors.deepGreen
    }

    RowLayout {
        id: body
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 12

        // Room taken before the title: the check mark and the icon box with their gaps.
        readonly property real leadWidth: (card.selectionMode ? 20 + spacing : 0) + card.iconBoxSize + spacing

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.preferredHeight: card.titleLineHeight
            visible: card.selectionMode

            Text {
                objectName: "selectionMark"
                anchors.centerIn: parent
                text: card.selected ? AppIcons.ticked : AppIcons.unticked
                font.family: AppIcons.family
                font.pixelSize: 20
                color: card.selected ? AppColors.accent : AppColors.textHint
            }
        }

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: card.iconBoxSize
            Layout.preferredHeight: card.wide ? card.iconBoxSize : card.titleLineHeight

            Rectangle {
                objectName: "sourceIcon"
                anchors.centerIn: parent
                width: card.iconBoxSize
                height: card.iconBoxSize
                radius: width / 4
                color: card.highlighted ? AppColors.withOpacity(AppColors.accent, 0.1) : AppColors.surfaceMuted

                Text {
                    anchors.centerIn: parent
                    text: card.row.sourceIcon
                    font.family: AppIcons.family
                    font.pixelSize: card.wide ? 20 : 15
                    color: card.highlighted ? AppColors.deepGreen : AppColors.textSecondary
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 2

                KeepAllText {
                    objectName: "rowTitle"
                    Layout.fillWidth: true
                    plainText: card.lecture ? card.lecture.title : ""
                    font.family: AppTypography.cardTitle.family
                    font.pixelSize: 16
                    font.weight: 700
                    lineHeight: 1.35
                    color: AppColors.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: card.wide ? 2 : 4
                }

                Text {
                    objectName: "rowDate"
                    Layout.fillWidth: true
                    visible: !card.wide && card.row.showDate
                    text: card.dateText
                    textFormat: Text.PlainText
                    font.family: AppTypography.caption.family
                    font.pixelSize: 12
                    color: AppColors.textSecondary
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
            }

            AppStatusBadge {
                objectName: "rowBadge"
                Layout.alignment: Qt.AlignTop
                visible: card.row.hasBadge
                label: card.row.badgeLabel
                variant: card.row.badgeVariant
                fontSize: 11
            }

            Text {
                objectName: "rowDateWide"
                Layout.alignment: Qt.AlignTop
                Layout.maximumWidth: 160
                visible: card.wide && card.row.showDate && !card.row.hasBadge
                text: card.dateText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                font.family: AppTypography.caption.family
                font.pixelSize: 12
                color: AppColors.textSecondary
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
    }

    // Lines, summary, buttons and bar: under the first line when narrow, beside the icon (under the title) when wide.
    ColumnLayout {
        id: details
        x: card.padding + (card.wide ? body.leadWidth : 0)
        y: card.padding + body.height + 8
        width: card.width - card.padding - x
        spacing: 8

        Repeater {
            model: LectureRowLines {
                row: card.row
            }

            KeepAllText {
                required property lectureRowLine line

                Layout.fillWidth: true
                plainText: line.text
                font.family: AppTypography.caption.family
                font.pixelSize: 12
                color: line.tone === LectureRowTone.Danger ? AppColors.danger : AppColors.textSecondary
                elide: line.maxLines > 0 ? Text.ElideRight : Text.ElideNone
                maximumLineCount: line.maxLines > 0 ? line.maxLines : 100000
            }
        }

        Text {
            objectName: "rowGist"
            Layout.fillWidth: true
            visible: card.wide && card.row.gist !== ""
            text: card.row.gist
            textFormat: Text.PlainText
            font.family: AppTypography.caption.family
            font.pixelSize: 13
            color: AppColors.textHint
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }

        Repeater {
            model: LectureRowButtonRows {
                row: card.row
            }

            // Its required `buttonRow` is the model's role.
            LectureRowButtons {
                Layout.fillWidth: true
                onFired: action => card.buttonAction(action)
            }
        }

        LectureRowProgress {
            objectName: "rowProgress"
            Layout.fillWidth: true
            visible: card.row.hasProgress
            value: card.row.progressValue
        }
    }

    // While the card is one target, this takes every tap and long press, over the buttons too.
    MouseArea {
        objectName: "wholeRowTarget"
        anchors.fill: parent
        visible: card.row.wholeRowTarget
        onClicked: card.tapped()
        onPressAndHold: card.longPressed()
    }
}
