#pragma once

#include "app/core/message_error.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tavoni {

/// One question of the self-check section, as read from its line for editing.
struct StudyCheckItem
{
    /// The index into `StudyCheckDoc::lines` of the line it was read from.
    int lineIndex = 0;
    /// What stands before the question marker, untouched ("", "- ", "1. ").
    QString prefix;
    QString question;
    QString answer;
    /// "→" or "->", as the line has it.
    QString arrow;

    friend bool operator==(const StudyCheckItem &, const StudyCheckItem &) = default;
};

/// The at-a-glance text taken apart for editing: the part before its self-check heading, every line, and the
/// questions after the heading.
struct StudyCheckDoc
{
    /// The lines before the self-check heading (all of them without one), trailing white space trimmed.
    QString head;
    /// The text split at LF; other line terminators stay inside the lines.
    QStringList lines;
    QList<StudyCheckItem> items;
    /// The index into `lines` of the self-check heading, -1 without one.
    int headingLine = -1;

    friend bool operator==(const StudyCheckDoc &, const StudyCheckDoc &) = default;
};

/// An edit that would not read back as typed; `message()` is the sentence shown to the user.
class StudyCheckAssembleError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// The editing side of the at-a-glance text's self-check section.
class StudyCheckEditService
{
public:
    /// The two words that name the self-check, with any white space or none between them.
    static const QRegularExpression &selfCheckWordRe();
    /// A whole trimmed line that names the self-check: "#" to "###", then anything with the two words in it (so
    /// deeper headings pass too).
    static const QRegularExpression &headingRe();
    /// The same heading searched for in a whole text, at the start of any line.
    static const QRegularExpression &headingInTextRe();
    /// One raw question line: the prefix before the question marker (1), the question (2), the arrow "→" or "->"
    /// (3) and the answer (4).
    static const QRegularExpression &qaRe();

    /// Whether a trimmed line is a self-check heading (see `headingRe`).
    static bool isHeading(const QString &trimmedLine);
    /// Never fails: a text without a self-check heading is all head.
    static StudyCheckDoc split(const QString &text);
    /// The at-a-glance text rebuilt from the doc the edit began with, the edited head and the edited items (each
    /// carrying the line index, prefix and arrow of the item it replaces). Every item line is written anew in one
    /// form, one blank line parts the head from the heading, and the text ends with LF. Throws
    /// StudyCheckAssembleError when the result would not split back into exactly what was edited.
    static QString assemble(const StudyCheckDoc &doc, const QString &head, const QList<StudyCheckItem> &items);
    /// Every run of CR and LF made one space, then every run of spaces made one; not trimmed.
    static QString foldToOneLine(const QString &text);
};

} // namespace tavoni
