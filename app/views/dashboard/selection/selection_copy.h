#pragma once

#include "app/models/lecture.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

// The rules and the words of the selection's move and delete: which selected lectures take part, what is left out
// and why, and the sentences the user reads. Only lectures the server already knows can be moved or trashed; local
// cards leave through their own "취소", and the sample lecture never leaves.

/// The current lecture list by id.
using LecturesById = QHash<QString, Lecture>;
LecturesById lecturesById(const QList<Lecture> &lectures);

/// Why selected lectures stay out of a delete.
struct ExcludedFromDelete
{
    /// Server lectures still being worked on (neither completed nor failed).
    int inFlight = 0;
    /// Local cards: recordings and uploads the server has not received yet.
    int local = 0;
    /// Everything else left out, such as lectures gone from the list since they were selected.
    int other = 0;

    friend bool operator==(const ExcludedFromDelete &, const ExcludedFromDelete &) = default;
};

/// Sorts the selected ids not in `toTrash` by reason; `total` is how many selected ids are left out besides the
/// sample lecture, and the three counts always add up to it.
ExcludedFromDelete countExcludedFromDelete(
    const LecturesById &lectures, const QSet<QString> &toTrash, const QStringList &selected, int total);

/// The texts of the move-to-trash question.
struct DashboardDeleteDialogCopy
{
    QString title;
    QString body;
    QString confirmLabel;
};

/// The question for trashing `count` items; `isBook` words it for PDF books.
DashboardDeleteDialogCopy dashboardDeleteDialogCopy(int count, bool isBook = false);

/// A selection split for a move, in the order of selecting.
struct MoveSelection
{
    QStringList movable;
    bool sampleSelected = false;
    bool localSelected = false;
};
MoveSelection sortMoveSelection(const QStringList &selected, const LecturesById &lectures);

/// A selection split for a delete, in the order of selecting.
struct DeleteSelection
{
    QStringList toTrash;
    int sampleCount = 0;
    bool localSelected = false;
    bool serverSelected = false;
    ExcludedFromDelete excluded;
};
DeleteSelection sortDeleteSelection(const QStringList &selected, const LecturesById &lectures);

/// Why nothing of the selection can be moved or trashed; none when something can.
std::optional<QString> moveRefusal(const MoveSelection &selection);
std::optional<QString> deleteRefusal(const DeleteSelection &selection);

/// The sentence after a move or delete; `failed` asks for the red error message instead of the success one.
struct SelectionReport
{
    QString text;
    bool failed = false;

    friend bool operator==(const SelectionReport &, const SelectionReport &) = default;
};

/// After moving `selection.movable` with `failures` of them refused.
SelectionReport moveReport(const MoveSelection &selection, int failures);
/// After trashing `selection.toTrash` with `failures` of them refused.
SelectionReport deleteReport(const DeleteSelection &selection, int failures);

} // namespace tavoni
