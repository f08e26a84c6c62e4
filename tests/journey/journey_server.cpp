#include "tests/journey/journey_server.h"

#include <QRandomGenerator>

namespace tavoni::journey {

namespace {

fakebackend::FakeCompositionOptions journeyOptions()
{
    fakebackend::FakeCompositionOptions options;
    options.demoPassword = QString::number(QRandomGenerator::system()->generate64(), 36).toStdString();
    // The lecture list asks every 5 to 7 s: the processing part of the schedule (four fifths of it) outlasts two of
    // the longest gaps, so the list shows the lecture in progress on its way to completed even when a loaded machine
    // answers a poll late.
    options.processingTime = std::chrono::seconds(20);
    return options;
}

} // namespace

JourneyServer::JourneyServer()
    : m_fake(journeyOptions())
{
}

bool JourneyServer::start(QString *why)
{
    try {
        m_fake.backend.start(fakebackend::appBackendPort());
        return true;
    } catch (const std::exception &e) {
        *why = QStringLiteral("the fake backend does not listen on port %1: %2")
                   .arg(fakebackend::appBackendPort())
                   .arg(QString::fromUtf8(e.what()));
        return false;
    }
}

std::string JourneyServer::demoUserId() const
{
    return m_fake.auth.demoUser().id;
}

QString JourneyServer::demoEmail() const
{
    return QString::fromStdString(m_fake.auth.demoUser().email);
}

QString JourneyServer::demoPassword() const
{
    return QString::fromStdString(m_fake.auth.demoUser().password);
}

QString JourneyServer::lastRequests(int count) const
{
    const std::vector<fakebackend::RecordedRequest> requests = m_fake.backend.requests();
    QString text;
    for (std::size_t i = requests.size() > std::size_t(count) ? requests.size() - std::size_t(count) : 0;
         i < requests.size(); ++i) {
        const fakebackend::RecordedRequest &request = requests[i];
        text += QString::fromStdString(
                    request.method + ' ' + request.path + (request.query.empty() ? std::string() : '?' + request.query))
            + u'\n';
    }
    return text;
}

} // namespace tavoni::journey
