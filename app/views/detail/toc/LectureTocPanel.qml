pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The lecture's table of contents in a drawer over the reading tabs: each major numbered from 1 with its
// subsections and start times. A tap sends the reading tab shown to that place; entries that tab cannot show are
// dimmed and do not react. While the sections tree is loading or empty there is no drawer at all.
Item {
    id: panel

    required property string lectureId
    required property bool isYoutube
    readonly property TocModel toc: tocModel

    objectName: "lectureTocPanel"
    visible: tocModel.available

    TocModel {
        id: tocModel
        lectureId: panel.lectureId
        youtube: panel.isYoutube
    }

    TocDrawerShell {
        id: drawer
        anchors.fill: parent
        open: tocModel.open
        onCloseRequested: tocModel.close()

        ListView {
            objectName: "tocList"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 16
            bottomMargin: panel.PlayerScope.reserve + 16
            model: tocModel
            delegate: TocEntryRow {
                width: ListView.view.width
                onTapped: row => tocModel.tap(row)
            }
        }
    }
}
