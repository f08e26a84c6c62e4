import QtQuick
import Tavoni.App
import Tavoni.Platform

// The body of the reading size sheet: a slider over the seven reading sizes that stores each step as soon as it
// is taken, and a sample sentence shown at the chosen size.
Column {
    id: body

    // The reading scale notifier, which stores the choice.
    readonly property var readingScale: scaleHandle.notifier

    width: parent ? parent.width : implicitWidth

    ProviderHandle {
        id: scaleHandle
        provider: "readingScale"
    }

    Text {
        width: body.width
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        text: "강의 노트·한눈에·스크립트·채팅·퀴즈 본문에 적용돼요."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTypography.caption.font
        color: AppTypography.caption.color
        lineHeightMode: AppTypography.caption.lineHeightMode
        lineHeight: AppTypography.caption.qmlLineHeight
    }

    AppSlider {
        id: slider
        objectName: "readingScaleSlider"
        width: body.width
        from: 0
        to: 6
        stepSize: 1
        value: ReadingMetrics.scalePosition(body.readingScale ? body.readingScale.scale : "p100")
        valueText: body.readingScale ? body.readingScale.label : ""
        Accessible.name: body.readingScale ? body.readingScale.label : ""

        onMoved: {
            const chosen = ReadingMetrics.scaleNearest(value);
            if (body.readingScale && chosen !== body.readingScale.scale)
                body.readingScale.set(chosen);
        }
    }

    Rectangle {
        width: body.width
        height: 1
        color: AppColors.border
    }

    Column {
        width: body.width
        padding: 16
        spacing: 4

        Text {
            text: "미리보기"
            font: AppTypography.micro.font
            color: AppTypography.micro.color
        }

        // As tall as the sample is at the largest step, so the sheet keeps its height and the slider stays under
        // the pointer that drags it.
        Item {
            width: parent.width - 32
            height: Math.max(preview.height, largest.height)

            ReadingText {
                id: preview
                objectName: "readingScalePreview"
                width: parent.width
                role: "body"
                plainText: largest.plainText
            }

            KeepAllText {
                id: largest

                readonly property var largestStyle: ReadingTypography.scaledStyle("body", ReadingMetrics.largestScaleFactor())

                width: parent.width
                visible: false
                plainText: "노트 본문이 이 크기로 보여요."
                font: largestStyle.font
                lineHeightMode: largestStyle.lineHeightMode
                lineHeight: largestStyle.qmlLineHeight
            }
        }
    }
}
