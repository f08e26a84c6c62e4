import QtQuick
import Tavoni.App

// A box as tall as one line of reading text in `role` at the reader's chosen size. A marker centred in it sits
// level with the first line of that text beside it, whatever the size.
Item {
    property string role: "bodyStrong"

    implicitWidth: childrenRect.width
    implicitHeight: ReadingTypography.lineExtent(role, ReadingScaleStore.factor)
}
