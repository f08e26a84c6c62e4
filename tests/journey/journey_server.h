#pragma once

#include <QString>

#include <memory>
#include <string>

namespace tavoni::fakebackend {
class FakeAccountRoutes;
class FakeAuthService;
class FakeBackend;
class FakeLibraryRoutes;
class FakeQuizRoutes;
class FakeUploadRoutes;
} // namespace tavoni::fakebackend

namespace tavoni::journey {

/// The fake backend inside the test process, made as the `fakebackend` executable makes it, so that every step can
/// ask what the server holds.
class JourneyServer
{
public:
    JourneyServer();
    ~JourneyServer();

    /// Listens on the port of the app's built-in server address; false with the reason when it cannot.
    bool start(QString *why);

    fakebackend::FakeBackend &backend();
    fakebackend::FakeAuthService &auth();
    fakebackend::FakeAccountRoutes &account();
    fakebackend::FakeLibraryRoutes &library();
    fakebackend::FakeUploadRoutes &uploads();
    fakebackend::FakeQuizRoutes &quizzes();

    std::string demoUserId() const;
    QString demoEmail() const;
    QString demoPassword() const;

    /// The last `count` requests, one a line, for a failure's report.
    QString lastRequests(int count) const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace tavoni::journey
