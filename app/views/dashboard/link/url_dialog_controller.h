#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace state {
class Container;
}

/// What the video link dialog holds while it is open: the link text, whether the "not a video link" line shows,
/// whether "다음" may be pressed, and the clipboard's part. The line shows only after a submit or a paste of
/// something that is no video link, and typing can take it away but never bring it. While the user has neither
/// typed nor pasted and the field is empty, a video link on the clipboard fills the field when the dialog opens and
/// each time the app comes back to the foreground, so a link copied in the browser meanwhile arrives by itself.
class UrlDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The link dialog is handed its controller.")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    /// "유튜브 링크 형식이 아니에요." shows.
    Q_PROPERTY(bool showsError READ showsError NOTIFY showsErrorChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY textChanged)

public:
    /// Reads the clipboard and follows the app's lifecycle of `run`, while both are there.
    explicit UrlDialogController(QPointer<state::Container> run, QObject *parent = nullptr);

    QString text() const { return m_text; }
    bool showsError() const { return m_error; }
    bool canSubmit() const;

    /// The user changed the field to `text`.
    Q_INVOKABLE void edit(const QString &text);
    /// Enter or "다음": a video link closes the dialog with it (`linkChosen`), anything else shows the error line.
    Q_INVOKABLE void submit();
    /// Puts the clipboard's text into the field, as typed by the user.
    Q_INVOKABLE void paste();
    /// Fills an empty, untouched field with a video link from the clipboard; the dialog calls it once it is open.
    Q_INVOKABLE void autofill();
    /// The dialog is closing: nothing more is filled in, whatever comes back from the clipboard.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void textChanged();
    void showsErrorChanged();
    /// The field's text was replaced from the clipboard; the field shows it with the caret at its end.
    void textReplaced(const QString &text);
    /// The dialog closes with `link`, trimmed.
    void linkChosen(const QString &link);

private:
    static QCoro::Task<void> runPaste(QPointer<UrlDialogController> self);
    static QCoro::Task<void> runAutofill(QPointer<UrlDialogController> self);
    /// The clipboard's text, trimmed; empty when it cannot be read.
    QCoro::Task<QString> readClipboard();
    /// Whether a read of the clipboard could still fill the field.
    bool mayAutofill() const;
    void replaceText(const QString &text);
    void setError(bool error);

    QPointer<state::Container> m_run;
    QString m_text;
    bool m_error = false;
    bool m_userEdited = false;
    bool m_closed = false;
};

} // namespace tavoni
