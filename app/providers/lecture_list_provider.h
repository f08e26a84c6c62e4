#pragma once

#include "app/models/lecture.h"
#include "app/providers/change_signals.h"
#include "platform/async/timers.h"
#include "platform/state/provider.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <variant>

namespace tavoni {

class LectureLibrarySync;
class LectureRepository;
class UploadServices;

/// The one list of lecture cards every screen shows. Composes once at the start, after each burst of local changes
/// and after its sync, one compose at a time and in the order asked. A failure, of a change source or of a compose,
/// shows with the last list and the next change composes again: a failed read must not freeze the list for the rest
/// of the session.
class LectureListNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    /// The last failure's text; empty once a list came after it.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    using Compose = std::function<QCoro::Task<QList<Lecture>>()>;
    using Sync = std::function<QCoro::Task<void>()>;

    /// Signed out: an empty list, no sources, no sync.
    static LectureListNotifier *signedOut(QObject *parent = nullptr);
    LectureListNotifier(
        QList<ChangeSource> sources, async::Timers &timers, Compose compose, Sync sync, QObject *parent = nullptr);

    bool loading() const { return !m_hasValue && !m_failure; }
    bool hasValue() const { return m_hasValue; }
    const QList<Lecture> &lectures() const { return m_lectures; }
    std::exception_ptr failure() const { return m_failure; }
    QString error() const { return m_error; }

Q_SIGNALS:
    void stateChanged();

private:
    explicit LectureListNotifier(QObject *parent);
    using Request = std::variant<std::monostate, std::exception_ptr>;
    void ask(Request request);
    QCoro::Task<void> drain();
    QCoro::Task<void> syncThenCompose(Sync sync);
    void fail(std::exception_ptr failure);

    Compose m_compose;
    QList<Request> m_requests;
    bool m_draining = false;
    QList<Lecture> m_lectures;
    bool m_hasValue = false;
    std::exception_ptr m_failure;
    QString m_error;
};

/// The visible cards of `userId`, oldest first: the cached lectures, the owner's upload jobs in place of the
/// server cards they stand for, and the pending recordings once a sync of this account settled the ledger.
QCoro::Task<QList<Lecture>> composeVisibleLectures(LectureRepository &lectures, UploadServices &uploads,
    const LectureLibrarySync &sync, std::optional<QString> userId);

/// Made anew on every change of the signed-in user, the sign-in phase or the refresh epoch.
extern const state::Provider<LectureListNotifier> lectureListProvider;

} // namespace tavoni
