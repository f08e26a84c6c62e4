/*
 * Stands in for the shell's outside services, leaving the test to decide when and how they answer.
 * The two API fakes pass each call to a PendingCalls, whose coroutine waits on a promise the test
 * fulfils or fails. Launched links are just recorded, and connectivity has one promised first
 * answer plus a change signal.
 */
#pragma once

#include "app/services/api/capabilities_api.h"
#include "app/services/api/session_recheck_api.h"
#include "app/shell/connectivity_client.h"
#include "app/shell/url_launcher.h"
#include "platform/async/future.h"

#include <QList>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <vector>

namespace tavoni::test {

/// A backend call that stays open until the test answers it; every call opens a new one.
template<class T> class PendingCalls
{
public:
    QCoro::Task<T> next()
    {
        m_calls.emplace_back();
        // Held in the coroutine's own frame, because a later call may grow the vector and move its
        // promises.
        async::Future<T> answer = m_calls.back().future();
        co_return co_await answer;
    }
    // Counts calls made, answered ones included.
    int count() const { return int(m_calls.size()); }
    // Needs at least one call made, as back() on an empty vector is undefined; the same holds for
    // failLast.
    void answerLast(T body) { m_calls.back().setValue(std::move(body)); }
    void failLast(std::exception_ptr failure) { m_calls.back().setException(std::move(failure)); }

private:
    std::vector<async::Promise<T>> m_calls;
};

class FakeSessionRecheckApi final : public SessionRecheckApi
{
public:
    QCoro::Task<SessionStatus> getSessionStatus() override { return calls.next(); }
    PendingCalls<SessionStatus> calls;
};

class FakeCapabilitiesApi final : public CapabilitiesApi
{
public:
    QCoro::Task<Capabilities> getCapabilities() override { return calls.next(); }
    PendingCalls<Capabilities> calls;
};

class FakeUrlLauncher final : public UrlLauncher
{
public:
    bool openExternal(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

/// Connectivity whose first answer and changes the test gives.
class FakeConnectivityClient final : public ConnectivityClient
{
public:
    QCoro::Task<ConnectivityResults> checkConnectivity() override
    {
        // Checks share this one promise, so a single answer serves them; report() does not touch
        // it.
        async::Future<ConnectivityResults> answer = current.future();
        co_return co_await answer;
    }
    void report(const ConnectivityResults &results) { Q_EMIT changed(results); }

    async::Promise<ConnectivityResults> current;
};

} // namespace tavoni::test
