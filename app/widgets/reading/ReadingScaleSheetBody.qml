import QtQuick
import QtQuick.Controls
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

    Slider {
        id: slider
        objectName: "readingScaleSlider"
        width: body.width
        from: 0
        to: 6
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: ReadingMetrics.scalePosition(body.readingScale ? body.readingScale.scale : "p100")
        Accessible.name: body.readingScale ? body.readingScale.label : ""

        onMoved: {
            const chosen = ReadingMetrics.scaleNearest(value);
            if (body.readingScale && chosen !== body.readingScale.scale)
                body.readingScale.set(chosen);
        }

        AppToolTip {
            parent: slider.handle
            visible: slider.pressed
            delay: 0
            text: body.readingScale ? body.readingScale.label : ""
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

        ReadingText {
            objectName: "readingScalePreview"
            width: parent.width - 32
            role: "body"
            plainText: "노트 본문이 이 크기로 보여요."
        }
    }
}
