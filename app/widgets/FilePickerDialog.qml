import QtQuick
import QtQuick.Dialogs

// The desktop's file-open or file-save dialog as one of the kit's modal surfaces: it finishes with the picked
// file's URL, or with nothing when cancelled. The item itself draws nothing; the dialog finds its window through it.
Item {
    id: surface

    property alias title: dialog.title
    property alias nameFilters: dialog.nameFilters
    property alias currentFolder: dialog.currentFolder
    // Asks where to save instead of which file to open.
    property bool saving: false
    // The file a save proposes (folder and name).
    property url selectedFile
    property alias defaultSuffix: dialog.defaultSuffix

    signal finished(var value)

    function open() {
        if (surface.saving && surface.selectedFile != "")
            dialog.selectedFile = surface.selectedFile;
        dialog.open();
    }

    width: 0
    height: 0

    FileDialog {
        id: dialog
        objectName: "filePickerDialog"
        fileMode: surface.saving ? FileDialog.SaveFile : FileDialog.OpenFile
        // Qt's own dialog offers "Open" for a save too.
        acceptLabel: surface.saving ? "저장" : "열기"
        rejectLabel: "취소"
        onAccepted: surface.finished(dialog.selectedFile)
        onRejected: surface.finished(undefined)
    }
}
