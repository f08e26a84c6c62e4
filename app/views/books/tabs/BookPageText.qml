import QtQuick
import Tavoni.App

// The printed label of a book's page as a short grey text ("p.12", "(p.12~)", "(p.12~15)"); empty when the page has
// no label. It changes only when that label does.
Text {
    id: pageText

    required property string bookId
    required property int page
    // A section's last page; 0 for none.
    property int lastPage: 0
    // A BookPageFormat value.
    property int format: BookPageFormat.Display

    textFormat: Text.PlainText
    text: label.text
    font.pixelSize: 12
    color: AppColors.textSecondary

    BookPageLabel {
        id: label
        bookId: pageText.bookId
        page: pageText.page
        lastPage: pageText.lastPage
        format: pageText.format
    }
}
