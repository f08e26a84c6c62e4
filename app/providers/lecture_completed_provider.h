#pragma once

#include "platform/state/family.h"
#include "platform/state/ref.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

class LectureListNotifier;

/// Whether the lecture list (its last list while it reloads or after a failure) has the lecture as completed. It is
/// made anew only when that answer changes, so what watches it rebuilds on a change of the answer and on nothing
/// else.
class LectureCompletedNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool completed READ completed CONSTANT)

public:
    LectureCompletedNotifier(state::Ref ref, LectureListNotifier &list, QString lectureId);

    bool completed() const { return m_completed; }

private:
    bool readCompleted() const;

    state::Ref m_ref;
    QPointer<LectureListNotifier> m_list;
    QString m_lectureId;
    bool m_completed = false;
};

/// By lecture id.
extern const state::Family<LectureCompletedNotifier, QString> lectureCompletedProvider;

/// Rebuilds the instance of `ref` (whose QObject is `owner`) whenever the cached result of `lectureId` is written.
void rebuildOnResultWrite(state::Ref ref, QObject *owner, const QString &lectureId);

namespace detail {
/// Rebuilds on a result write of the lecture and watches its completion; true when it is completed.
bool watchCompletedResult(state::Ref &ref, QObject *owner, const QString &lectureId);
template<class T> QCoro::Task<std::optional<T>> noResult()
{
    co_return std::nullopt;
}
} // namespace detail

/// What the result providers of the detail screen are built on: the instance of `ref` is rebuilt when the lecture's
/// result is rewritten and when its completion changes; `load` runs only while the list shows it completed, and until
/// then the answer is none.
template<class T>
QCoro::Task<std::optional<T>> loadResultIfCompleted(state::Ref &ref, QObject *owner, const QString &lectureId,
    const std::function<QCoro::Task<std::optional<T>>()> &load)
{
    if (!detail::watchCompletedResult(ref, owner, lectureId))
        return detail::noResult<T>();
    return load();
}

} // namespace tavoni
