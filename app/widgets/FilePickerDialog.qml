import QtQuick
import QtQuick.Dialogs

// The desktop's file-open dialog as one of the kit's modal surfaces: it finishes with the picked file's URL, or
// with nothing when cancelled. The item itself draws nothing; the dialog finds its window through it.
Item {
    id: surface

    property alias title: dialog.title
    property alias nameFilters: dialog.nameFilters
    property alias currentFolder: dialog.currentFolder

    signal finished(var value)

    function open() {
        dialog.open();
    }

    width: 0
    height: 0

    FileDialog {
        id: dialog
        objectName: "filePickerDialog"
        fileMode: FileDialog.OpenFile
        onAccepted: surface.finished(dialog.selectedFile)
        onRejected: surface.finished(undefined)
    }
}
