import QtQuick
import Tavoni.App

// A script segment's text in the relaxed body style, its current phrase marked up to the word being heard. A tap on
// the text tells the word it fell on (-1 when it cannot be told: no usable word map, or off the text).
Item {
    id: segment

    required property string segmentText
    property segmentWordMap words
    // The word being heard; -1 for none. Only the current row gets one.
    property int wordIndex: -1
    property bool isCurrent: false

    signal wordTapped(int wordIndex)

    readonly property var style: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor, {})

    implicitWidth: text.implicitWidth
    implicitHeight: text.implicitHeight

    KeepAllRichText {
        id: text
        objectName: "segmentText"
        width: segment.width
        content: ScriptRowLogic.spans(segment.segmentText, segment.words, segment.wordIndex)
        font: segment.style.font
        color: segment.isCurrent ? AppColors.textPrimary : AppColors.textSecondary
        lineHeight: segment.style.hasLineHeight ? segment.style.lineHeight : 0

        // Inside the text, so it sees the press before the text does. It only watches: the text beneath must still
        // take the press to select by drag.
        TapHandler {
            gesturePolicy: TapHandler.DragThreshold
            onTapped: eventPoint => segment.wordTapped(ScriptRowLogic.wordAt(segment.words,
                                                                             text.sourceOffsetAt(eventPoint.position)))
        }
    }
}
