import QtQuick
import Tavoni.App

// Text of reading content in one of the reading roles: the role's style, Korean words kept whole across line
// breaks, and, for the roles that follow it, the size the reader chose. Set `plainText`; setting `color` replaces
// the role's colour.
KeepAllText {
    // A reading role by name ("body", "heading", …).
    property string role: "body"
    // "underline", "lineThrough", or "" for none.
    property string decoration: ""
    // Weight 600, also on roles that are bolder on their own.
    property bool emphasized: false

    readonly property var style: ReadingTypography.scaledStyle(role, ReadingScaleStore.factor, {
        "decoration": decoration,
        "emphasized": emphasized
    })

    font: style.font
    color: style.color
    lineHeightMode: style.lineHeightMode
    lineHeight: style.qmlLineHeight
}
