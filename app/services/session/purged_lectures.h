#pragma once

#include "platform/state/family.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QString>

namespace tavoni {

/// The lectures deleted for good during this run. A late answer about such a lecture must not bring its data back,
/// so every writer of lecture data asks `allowsWrite` inside its write transaction. The set lives for the whole run,
/// across sign-outs.
class PurgedLectures : public QObject
{
    Q_OBJECT

public:
    /// Adds `lectureId` and announces it on `changes()` before returning. The local purge calls it before it removes
    /// anything.
    static void mark(const QString &lectureId);
    static bool contains(const QString &lectureId);

    /// False for a purged lecture, without asking `stillWanted`; otherwise whatever `stillWanted` answers (the
    /// writer's own ticket or stamp check).
    template<typename Predicate> static bool allowsWrite(const QString &lectureId, Predicate &&stillWanted)
    {
        return !contains(lectureId) && stillWanted();
    }
    /// The predicate of writers that have no request of their own to check.
    static bool noRequestDeparted() { return true; }

    /// The object whose `marked` signal carries each id as it is marked.
    static PurgedLectures *changes();

Q_SIGNALS:
    void marked(const QString &lectureId);

private:
    PurgedLectures() = default;
};

/// Whether one lecture was purged during this run. The answer is fixed for one instance: marking the lecture
/// disposes the instance, and listeners read the new one.
class PurgedLectureNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool purged READ purged CONSTANT)

public:
    PurgedLectureNotifier(state::Ref ref, QString lectureId);

    bool purged() const { return m_purged; }

private:
    bool m_purged;
};

/// Keyed by lecture id; disposed when unwatched.
extern const state::Family<PurgedLectureNotifier, QString> purgedLectureProvider;

} // namespace tavoni
