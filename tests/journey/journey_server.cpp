#include "tests/journey/journey_server.h"

#include "tests/fakebackend/demo_chats.h"
#include "tests/fakebackend/demo_library.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/fakebackend/fake_upload_routes.h"

#include <QRandomGenerator>

namespace tavoni::journey {

using namespace fakebackend;

struct JourneyServer::Parts
{
    static FakeAuthOptions authOptions()
    {
        FakeAuthOptions options;
        options.prefix = TAVONI_FAKEAUTH_PREFIX;
        options.demoPassword = QString::number(QRandomGenerator::system()->generate64(), 36).toStdString();
        return options;
    }

    FakeBackend backend;
    FakeAuthService auth { backend, authOptions() };
    FakeAccountRoutes account { backend, auth };
    FakeLibraryRoutes library { backend, auth };
    FakeUploadRoutes uploads { backend, auth, library, account.featureSwitches() };
    FakeQuizRoutes quizzes { backend, auth, library };
    FakeBookRoutes books { backend, auth };
    FakeChatRoutes chats { backend, auth };
    FakeAudioFiles audio { backend };
};

JourneyServer::JourneyServer()
    : d(std::make_unique<Parts>())
{
    const std::string user = d->auth.demoUser().id;
    d->account.setFeatureSwitches({ .youtubeIngest = true, .pdfIngest = true });
    seedDemoLibrary(d->library, user);
    d->account.addNotice(user, { 1, "서비스 점검 안내", "12월 20일 새벽 2시부터 4시까지 서비스 점검이 있어요." });
    d->books.addBook(demoBookId, demoBook());
    seedDemoChats(d->chats, d->library, user);
}

JourneyServer::~JourneyServer()
{
    d->backend.stop();
}

bool JourneyServer::start(QString *why)
{
    try {
        d->backend.start(TAVONI_FAKEBACKEND_PORT);
        return true;
    } catch (const std::exception &e) {
        *why = QStringLiteral("the fake backend does not listen on port %1: %2")
                   .arg(TAVONI_FAKEBACKEND_PORT)
                   .arg(QString::fromUtf8(e.what()));
        return false;
    }
}

FakeBackend &JourneyServer::backend()
{
    return d->backend;
}

FakeAuthService &JourneyServer::auth()
{
    return d->auth;
}

FakeAccountRoutes &JourneyServer::account()
{
    return d->account;
}

FakeLibraryRoutes &JourneyServer::library()
{
    return d->library;
}

FakeUploadRoutes &JourneyServer::uploads()
{
    return d->uploads;
}

FakeQuizRoutes &JourneyServer::quizzes()
{
    return d->quizzes;
}

std::string JourneyServer::demoUserId() const
{
    return d->auth.demoUser().id;
}

QString JourneyServer::demoEmail() const
{
    return QString::fromStdString(d->auth.demoUser().email);
}

QString JourneyServer::demoPassword() const
{
    return QString::fromStdString(d->auth.demoUser().password);
}

QString JourneyServer::lastRequests(int count) const
{
    const std::vector<RecordedRequest> requests = d->backend.requests();
    QString text;
    for (std::size_t i = requests.size() > std::size_t(count) ? requests.size() - std::size_t(count) : 0;
         i < requests.size(); ++i) {
        const RecordedRequest &request = requests[i];
        text += QString::fromStdString(
                    request.method + ' ' + request.path + (request.query.empty() ? std::string() : '?' + request.query))
            + u'\n';
    }
    return text;
}

} // namespace tavoni::journey
