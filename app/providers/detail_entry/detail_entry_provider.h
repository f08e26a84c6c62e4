#pragma once

#include "app/providers/detail_entry/detail_entry.h"
#include "app/providers/detail_entry/detail_task_lookup.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class LectureListNotifier;

/// What the detail route of one lecture shows, answered from what the device knows (the sample lecture, the
/// lectures deleted for good here, the lecture list) and from the server only when that does not settle it — and
/// never while the first list is still loading. It keeps following the list, so a lecture that arrives with a later
/// sync resolves from it at once and the server lookup is dropped.
class DetailEntryNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(tavoni::DetailEntry entry READ entry NOTIFY entryChanged)

public:
    /// The sample lecture: resolved without asking anything.
    explicit DetailEntryNotifier(state::Ref ref);
    /// Any other lecture; `purged` is whether it was deleted for good during this run.
    DetailEntryNotifier(state::Ref ref, bool purged, LectureListNotifier &list, QString lectureId);

    const DetailEntry &entry() const { return m_entry; }

    /// Asks the server again (the error view's retry).
    Q_INVOKABLE void retry();

Q_SIGNALS:
    /// Only when the entry differs from the one before.
    void entryChanged();

private:
    void update();
    DetailEntry resolve();
    void followLookup();
    void dropLookup();
    void setEntry(const DetailEntry &entry);

    state::Ref m_ref;
    QPointer<LectureListNotifier> m_list;
    QString m_lectureId;
    state::Listener<DetailTaskLookupNotifier> m_lookup;
    QMetaObject::Connection m_lookupSettled;
    DetailEntry m_entry;
};

/// By lecture id; disposed with the last screen that shows it.
extern const state::Family<DetailEntryNotifier, QString> detailEntryProvider;

} // namespace tavoni
