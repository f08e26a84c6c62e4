import QtQuick
import Tavoni.App

// The read tabs of a book's wide layout, sliding one over the other. A tab is made the first time it is shown and
// then kept, with its scroll position, while another tab is shown.
SlidingTabStack {
    id: lazy

    // One per read tab, in the fixed order glance, key points, notes, source.
    property Component glance: null
    property Component keyPoints: null
    property Component notes: null
    property Component source: null
    // The indexes shown so far.
    property var shown: []

    function remember() {
        if (lazy.shown.indexOf(lazy.index) < 0)
            lazy.shown = lazy.shown.concat([lazy.index]);
    }

    duration: 350
    onIndexChanged: remember()
    Component.onCompleted: remember()

    Loader {
        objectName: "book-tab-0"
        active: lazy.shown.indexOf(0) >= 0
        sourceComponent: lazy.glance
    }
    Loader {
        objectName: "book-tab-1"
        active: lazy.shown.indexOf(1) >= 0
        sourceComponent: lazy.keyPoints
    }
    Loader {
        objectName: "book-tab-2"
        active: lazy.shown.indexOf(2) >= 0
        sourceComponent: lazy.notes
    }
    Loader {
        objectName: "book-tab-3"
        active: lazy.shown.indexOf(3) >= 0
        sourceComponent: lazy.source
    }
}
