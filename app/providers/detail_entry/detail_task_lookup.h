#pragma once

#include "app/providers/detail_entry/detail_entry.h"
#include "platform/async/cancel_token.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tavoni {

class AuthStateSource;

/// Fetches one task of the server: the lookup's way to the backend, swapped in tests.
using DetailTaskFetcher = std::function<QCoro::Task<Lecture>(QString taskId, async::CancelToken cancel)>;

/// The run's fetcher: `ApiService::getTask`.
extern const state::ServiceProvider<DetailTaskFetcher> detailTaskFetcherProvider;

/// What a failed lookup means for the screen: the server's 404 says the lecture does not exist; every other failure
/// (no answer, another status, a cancellation, an answer that is no task) only says it could not be asked.
DetailEntry detailEntryForFailure(std::exception_ptr failure);

/// Asks the server once for a lecture the device's list does not hold. Never fails: its answer is an entry. A
/// change of the signed-in user asks again; leaving the screen cancels the request.
class DetailTaskLookupNotifier : public QObject
{
    Q_OBJECT

public:
    /// The reason the request is cancelled with when the lookup is no longer wanted.
    static const QString closedReason;

    DetailTaskLookupNotifier(
        state::Ref ref, AuthStateSource &auth, bool purged, QString lectureId, DetailTaskFetcher fetcher);

    bool loading() const { return !m_entry.has_value(); }
    /// None while the request runs.
    const std::optional<DetailEntry> &entry() const { return m_entry; }

Q_SIGNALS:
    /// Once, when the answer arrives.
    void settled();

private:
    QCoro::Task<void> lookUp(QString lectureId, DetailTaskFetcher fetcher, async::CancelToken cancel);

    std::optional<DetailEntry> m_entry;
};

/// The lookup of `lectureId` for the account `auth` follows, with the run's fetcher.
DetailTaskLookupNotifier *makeDetailTaskLookup(state::Ref &ref, AuthStateSource &auth, const QString &lectureId);

/// By lecture id; disposed when no screen waits for it. Invalidating it asks again (the screen's retry).
extern const state::Family<DetailTaskLookupNotifier, QString> detailTaskLookupProvider;

} // namespace tavoni
