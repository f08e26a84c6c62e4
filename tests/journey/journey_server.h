#pragma once

#include "tests/fakebackend/fake_composition.h"

#include <QString>

#include <string>

namespace tavoni::journey {

/// The fake backend inside the test process, made as the `fakebackend` executable makes it, so that every step can
/// ask what the server holds, with a demo password made for this run.
class JourneyServer
{
public:
    JourneyServer();

    /// Listens on the port of the app's built-in server address; false with the reason when it cannot.
    bool start(QString *why);

    fakebackend::FakeComposition &fake() { return m_fake; }

    std::string demoUserId() const;
    QString demoEmail() const;
    QString demoPassword() const;

    /// The last `count` requests, one a line, for a failure's report.
    QString lastRequests(int count) const;

private:
    fakebackend::FakeComposition m_fake;
};

} // namespace tavoni::journey
