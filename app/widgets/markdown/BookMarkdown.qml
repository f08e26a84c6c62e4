import QtQuick
import Tavoni.App

// The texts of a book: Markdown in the relaxed body role at the reading scale, page mentions linked to the book's
// pages when `pageLinks` is given.
AppMarkdown {
    kind: "book"
    stripHeadingEmoji: true
    readingFactor: ReadingScaleStore.factor
    baseStyle: ReadingTypography.scaledStyle("bodyRelaxed", ReadingScaleStore.factor)
}
