#pragma once

#include <QList>
#include <QString>

namespace tavoni {

/// One question of the self-check as the at-a-glance view shows it.
struct StudyCheckPair
{
    QString question;
    QString answer;

    friend bool operator==(const StudyCheckPair &, const StudyCheckPair &) = default;
};

/// The at-a-glance text cut for display: the text before its first heading (`lead`), the rest up to the self-check
/// heading (`body`), and the questions after that heading. An item's position in `items` is the index its tick is
/// stored under.
struct StudyCheckData
{
    QString lead;
    QString body;
    QList<StudyCheckPair> items;

    friend bool operator==(const StudyCheckData &, const StudyCheckData &) = default;
};

/// Never fails. Unlike the edit split it finds the self-check heading only at the very start of a line, and the
/// white space of that heading may run across a line break.
StudyCheckData parseStudyCheck(const QString &text);

} // namespace tavoni
