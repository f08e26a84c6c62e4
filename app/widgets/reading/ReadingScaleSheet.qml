import QtQuick
import Tavoni.App

// The sheet "글자 크기": the reading size slider and its preview. Every step is stored as it is taken, so the sheet
// closes without a value.
AppBottomSheet {
    objectName: "readingScaleSheet"
    title: "글자 크기"

    bodyItems: ReadingScaleSheetBody {}
}
