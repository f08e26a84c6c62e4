import QtQuick
import Tavoni.App

// The root's slot for the folder notice: an item without size that shows the notice through the snack bar.
UploadFolderNoticeHost {
    objectName: "uploadFolderNoticeHost"
    width: 0
    height: 0
}
