import QtQuick
import Tavoni.App

// Centres its one child and keeps it at most `maxWidth` wide; the child takes the width it is given.
Item {
    id: box

    property real maxWidth: MaxWidthRules.readingWidth
    default property Item child

    implicitHeight: child ? child.implicitHeight : 0

    onChildChanged: {
        if (child)
            child.parent = box;
    }

    Binding {
        target: box.child
        property: "width"
        value: Math.min(box.width, box.maxWidth)
        when: box.child !== null
    }
    Binding {
        target: box.child
        property: "x"
        value: (box.width - Math.min(box.width, box.maxWidth)) / 2
        when: box.child !== null
    }
}
