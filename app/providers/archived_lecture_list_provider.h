#pragma once

#include "app/models/archived_lecture.h"
#include "app/services/library/trash_notifier.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

namespace tavoni {

class ApiService;
class AuthStateSource;
class LectureRepository;
class ListParseLedger;

/// The lectures in the trash, as the trash screen lists them, most recently deleted first (equal times keep the
/// server's order). Signed in (a user, and the phase authenticated or
/// needsConsent) it fetches the list once, and is built anew after every change of the trash and of the signed-in
/// user, the sign-in phase or the refresh epoch; otherwise it is an empty list and asks nothing. A failed fetch is
/// its error; invalidating it fetches again.
class ArchivedLectureListNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
    /// The failure's text; empty unless the fetch failed.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    ArchivedLectureListNotifier(
        state::Ref ref, AuthStateSource &auth, LectureRepository &lectures, ApiService &api, ListParseLedger &ledger);

    bool loading() const { return !m_hasValue && !m_failure; }
    bool hasValue() const { return m_hasValue; }
    QString error() const { return m_error; }
    std::exception_ptr failure() const { return m_failure; }
    const QList<ArchivedLecture> &lectures() const { return m_lectures; }

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<void> load();

    QPointer<ApiService> m_api;
    QPointer<ListParseLedger> m_ledger;
    QList<ArchivedLecture> m_lectures;
    bool m_hasValue = false;
    std::exception_ptr m_failure;
    QString m_error;
};

/// Made when the trash screen shows and dropped when nothing shows it any more.
extern const state::Provider<ArchivedLectureListNotifier> archivedLectureListProvider;

/// The trash screen's restore and delete-for-good, over the run's lecture repository.
extern const state::ServiceProvider<TrashNotifier> trashNotifierProvider;

} // namespace tavoni
