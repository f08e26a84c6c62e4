import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A multi-line text field that grows with its text and hands every edit, typed or pasted, to `formatter` before it
// shows; without one the edit stays as made. The rewritten text is written back under a guard, so that writing it
// is not taken for another edit.
T.TextArea {
    id: area

    property TextEditFormatter formatter: null
    // At least this many lines tall.
    property int minimumLines: 1

    // What the field held after the last edit it accepted.
    property string _acceptedText: ""
    property int _acceptedStart: 0
    property int _acceptedEnd: 0
    property bool _writingBack: false

    function _remember() {
        _acceptedText = text;
        _acceptedStart = selectionStart;
        _acceptedEnd = selectionEnd;
    }

    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    selectByMouse: true
    font: AppTypography.bodyMedium.font
    color: AppTypography.bodyMedium.color
    selectionColor: AppColors.withOpacity(AppColors.accent, 0.3)
    selectedTextColor: color
    padding: 12
    implicitWidth: 200
    implicitHeight: Math.max(contentHeight, minimumLines * fontMetrics.lineSpacing) + topPadding + bottomPadding

    Component.onCompleted: _remember()
    onTextChanged: {
        if (_writingBack)
            return;
        if (formatter && text !== _acceptedText) {
            const shown = formatter.format(_acceptedText, _acceptedStart, _acceptedEnd, text, selectionStart, selectionEnd);
            if (shown.text !== text) {
                _writingBack = true;
                text = shown.text;
                select(shown.selectionStart, shown.selectionEnd);
                _writingBack = false;
            }
        }
        _remember();
    }
    // A typed character moves the caret before `text` reads the new value, so only the document itself tells a
    // caret move from an edit's; remembering an edit's caret would put a refused edit's caret past the old text.
    onCursorPositionChanged: {
        if (!_writingBack && getText(0, length) === _acceptedText) {
            _acceptedStart = selectionStart;
            _acceptedEnd = selectionEnd;
        }
    }

    FontMetrics {
        id: fontMetrics
        font: area.font
    }

    background: Rectangle {
        objectName: "formattedTextAreaFrame"
        radius: 10
        color: AppColors.inputFill
        border.color: area.activeFocus ? AppColors.accent : AppColors.border
        border.width: area.activeFocus ? 1.5 : 1
    }
}
