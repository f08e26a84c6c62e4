import QtQuick
import Tavoni.App

// One row of the script: the segment's start time and its text. The row being played is outlined lightly, a tapped
// one strongly while it flashes, and it shrinks a little while pressed. A tap on the time gives -1, a tap on the text
// the word it fell on (or -1).
Item {
    id: row

    // Seconds from the start of the recording.
    required property real start
    required property string segmentText
    property segmentWordMap words
    // The word being heard, for the current row; -1 for none.
    property int wordIndex: -1
    property bool isCurrent: false
    property bool pressed: false
    property bool flashing: false

    signal tapped(int wordIndex)

    readonly property real padX: 10
    readonly property real padY: 8

    implicitWidth: content.implicitWidth + 2 * padX
    implicitHeight: content.implicitHeight + 2 * padY
    scale: pressed ? 0.998 : 1

    Behavior on scale {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: AppMotion.easeInOut
        }
    }

    Column {
        id: content
        x: row.padX
        y: row.padY
        width: row.width - 2 * row.padX
        spacing: 2

        Text {
            objectName: "segmentStamp"
            text: ScriptRowLogic.stamp(row.start)
            font.family: "monospace"
            font.pixelSize: 12
            font.bold: row.isCurrent
            color: row.isCurrent ? AppColors.accent : AppColors.textHint

            // On an item of its own: a text refuses the presses off its links, and the tap would lose its press.
            Item {
                anchors.fill: parent
                AppTapHandler {
                    onTapped: row.tapped(-1)
                }
            }
        }

        SegmentText {
            objectName: "segmentBody"
            width: parent.width
            segmentText: row.segmentText
            words: row.words
            wordIndex: row.isCurrent ? row.wordIndex : -1
            isCurrent: row.isCurrent
            onWordTapped: index => row.tapped(index)
        }
    }

    // Drawn over the content.
    Rectangle {
        objectName: "segmentOutline"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: row.flashing ? 2 : 1
        border.color: row.flashing ? AppColors.accent
                                   : row.isCurrent ? Qt.rgba(AppColors.accent.r, AppColors.accent.g, AppColors.accent.b, 0.3)
                                                   : "transparent"

        Behavior on border.width {
            NumberAnimation { duration: 300 }
        }
        Behavior on border.color {
            ColorAnimation { duration: 300 }
        }
    }
}
