#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace tavoni {

/// A field's text with its selection (start and end alike for a plain cursor).
struct TextEditValue
{
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    friend bool operator==(const TextEditValue &, const TextEditValue &) = default;
};

/// Rewrites every edit of a text field before it shows, typed and pasted text alike (QML's text areas take no
/// formatter of their own; FormattedTextArea hands each edit to one).
class TextEditFormatter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A formatter is made as one of its kinds, such as FoldNewlines.")

public:
    using QObject::QObject;

    /// The value the field shows instead of `updated`; `old` is what it held before the edit.
    virtual TextEditValue formatEditUpdate(const TextEditValue &old, const TextEditValue &updated) const = 0;

    /// `formatEditUpdate` for QML: "text", "selectionStart" and "selectionEnd" of the value to show.
    Q_INVOKABLE QVariantMap format(
        const QString &oldText, int oldStart, int oldEnd, const QString &newText, int newStart, int newEnd) const;
};

/// Keeps a field on one line: a typed or pasted line break becomes a space, and a space next to a space is
/// swallowed. A changed text takes a plain cursor where the edit's selection began, within the new text.
class FoldNewlines : public tavoni::TextEditFormatter
{
    Q_OBJECT
    QML_ELEMENT

public:
    using TextEditFormatter::TextEditFormatter;

    TextEditValue formatEditUpdate(const TextEditValue &old, const TextEditValue &updated) const override;
};

} // namespace tavoni
