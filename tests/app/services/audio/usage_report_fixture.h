#pragma once

#include "app/core/account_boundary.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/usage_report_client.h"
#include "app/services/session/device_owner.h"
#include "platform/time/clock.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_clock.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/signed_in_backend.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace tavoni::test {

/// A fresh data root with the local database, the demo account signed in against the fake backend on 127.0.0.1 and
/// owning this device, and a hand-moved wall clock for the services under test: where the usage reports are made
/// and received.
class UsageReportTest : public LocalDatabaseTest, protected SignedInBackend
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        signIn();
        setAccountBoundary(&boundary);
        boundary.setAccountId(user);
        preferences.setString(deviceOwnerKey, user);
    }

    void TearDown() override
    {
        setAccountBoundary(nullptr);
        shutDown();
        LocalDatabaseTest::TearDown();
    }

    UsageReportClient reportClient()
    {
        return [this]() -> QCoro::Task<ApiService *> { co_return api.get(); };
    }

    /// The bodies the backend took on `path`, in arrival order.
    std::vector<QJsonObject> reportsTo(const std::string &path) const
    {
        std::vector<QJsonObject> bodies;
        for (const fakebackend::RecordedRequest &request : backend.requestsTo("POST", path))
            bodies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return bodies;
    }
    /// The same as compact JSON texts, which read well in a failure.
    QStringList reportTextsTo(const std::string &path) const
    {
        QStringList texts;
        for (const QJsonObject &body : reportsTo(path))
            texts << textOf(body);
        return texts;
    }
    static QString textOf(const QJsonObject &body)
    {
        return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    fakebackend::FakeAccountRoutes accountRoutes { backend, service };
    const QString user = QString::fromStdString(demoUserId);
    ManualAccountBoundary boundary;
    // Handed to the services only: moving it by days must not age the sign-in session, which reads the process
    // clock.
    time::ManualClock clock { time::Instant::fromSeconds(1772841600) }; // 2026-03-07T00:00:00Z
};

} // namespace tavoni::test
