import QtQuick
import Tavoni.App

// Lecture notes and study items: Markdown in a reading role, at the reading scale, headings without emoji.
AppMarkdown {
    property string role: "body"

    kind: "note"
    stripHeadingEmoji: true
    readingFactor: ReadingScaleStore.factor
    baseStyle: ReadingTypography.scaledStyle(role, ReadingScaleStore.factor)
}
