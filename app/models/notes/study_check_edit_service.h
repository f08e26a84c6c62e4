#pragma once

#include <QList>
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

/// The editing side of the at-a-glance text's self-check section.
class StudyCheckEditService
{
public:
    /// A heading line (matched trimmed) that names the self-check: "#" to "###", then anything with "자가" and
    /// "점검" in it, white space or none between them.
    static bool isHeading(const QString &trimmedLine);
    /// Never fails: a text without a self-check heading is all head.
    static StudyCheckDoc split(const QString &text);
};

} // namespace tavoni
