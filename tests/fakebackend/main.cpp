// The fake backend for local runs: listens on the loopback port of the default backend base URL until stopped, with
// the fake authentication service on the same port. The demo account's password comes from TAVONI_DEMO_PASSWORD or
// is made fresh at every start; the app itself holds none. Faults on the wire come from "--faults RULES" or
// TAVONI_FAKE_FAULTS (rules as FaultScenario::parse reads them, e.g. "PUT /api/v1/upload/:uploadId/:chunkIndex ~0.2
// 503"), chances drawn from "--fault-seed N" or TAVONI_FAKE_FAULT_SEED. "--owe-consent TYPES" (comma-separated, e.g.
// "terms,privacy,youth") makes every account owe consent to those documents until it records them.
#include "tests/fakebackend/demo_chats.h"
#include "tests/fakebackend/demo_library.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/fakebackend/fake_legal_pages.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/fakebackend/fake_upload_routes.h"
#include "tests/fakebackend/fake_video_player_api.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

/// The demo lectures' audio: a tone made once and kept in the temporary folder for later starts.
void serveDemoAudio(tavoni::fakebackend::FakeAudioFiles &audio)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("tavoni-fakebackend"));
    const QString path = QDir(folder).filePath(QString::fromUtf8(tavoni::fakebackend::demoAudioName));
    if (!QFile::exists(path)) {
        const QString making = path + QStringLiteral(".making.m4a");
        if (!QDir().mkpath(folder) || !tavoni::fakebackend::makeToneM4a(making.toStdString(), 90)
            || !QFile::rename(making, path)) {
            QFile::remove(making);
            std::fprintf(stderr, "fakebackend: no demo audio (is ffmpeg installed?)\n");
            return;
        }
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        audio.add(tavoni::fakebackend::demoAudioName, file.readAll().toStdString());
}

/// The document types of "--owe-consent", in order.
std::vector<std::string> owedConsents(const std::string &list)
{
    std::vector<std::string> types;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        const std::string::size_type end = std::min(list.find(',', start), list.size());
        if (end > start)
            types.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return types;
}

/// What the demo account recorded (consents, the survey, seen markers), told when the backend stops, so a run by
/// hand can be checked.
void reportDemoConsents(const tavoni::fakebackend::FakeAccountRoutes &account, const std::string &user)
{
    for (const tavoni::fakebackend::FakeConsentRecord &record : account.consentRecords(user))
        std::printf("fakebackend: demo consent %s version %s\n", record.type.c_str(), record.version.c_str());
    const std::optional<bool> age = account.ageConfirmed(user);
    std::printf("fakebackend: demo age_14_confirmed %s\n", age ? (*age ? "true" : "false") : "never sent");
    const std::optional<std::string> answer = account.surveyAnswer(user);
    std::printf("fakebackend: demo survey answer %s\n", answer ? answer->c_str() : "none");
    for (const tavoni::fakebackend::FakeSeenMarker &marker : account.seenMarkers(user))
        std::printf("fakebackend: demo seen %s %s\n", marker.marker.c_str(), marker.body.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::string faults;
    std::string seed;
    std::string oweConsent;
    if (const char *text = std::getenv("TAVONI_FAKE_FAULTS"))
        faults = text;
    if (const char *text = std::getenv("TAVONI_FAKE_FAULT_SEED"))
        seed = text;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--faults") {
            faults = argv[i + 1];
        } else if (option == "--fault-seed") {
            seed = argv[i + 1];
        } else if (option == "--owe-consent") {
            oweConsent = argv[i + 1];
        } else {
            std::fprintf(stderr, "fakebackend: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server threads start, so they inherit the mask and only sigwait below sees the signal.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    tavoni::fakebackend::FakeBackend backend;
    tavoni::fakebackend::FakeAuthOptions authOptions;
    authOptions.prefix = TAVONI_FAKEAUTH_PREFIX;
    if (const char *password = std::getenv("TAVONI_DEMO_PASSWORD"); password && *password)
        authOptions.demoPassword = password;
    tavoni::fakebackend::FakeAuthService auth(backend, authOptions);
    tavoni::fakebackend::FakeAccountRoutes account(backend, auth);
    tavoni::fakebackend::FakeLibraryRoutes library(backend, auth);
    tavoni::fakebackend::FakeUploadRoutes uploads(backend, auth, library, account.featureSwitches());
    tavoni::fakebackend::FakeQuizRoutes quizzes(backend, auth, library);
    tavoni::fakebackend::FakeBookRoutes books(backend, auth);
    account.setFeatureSwitches({ .youtubeIngest = true, .pdfIngest = true });
    tavoni::fakebackend::seedDemoLibrary(library, auth.demoUser().id);
    account.addNotice(auth.demoUser().id,
        { 1, "서비스 점검 안내",
            "12월 20일 새벽 2시부터 4시까지 서비스 점검이 있어요.\n점검 중에는 강의 목록을 새로 받을 수 없어요." });
    books.addBook(tavoni::fakebackend::demoBookId, tavoni::fakebackend::demoBook());
    tavoni::fakebackend::FakeChatRoutes chats(backend, auth);
    tavoni::fakebackend::seedDemoChats(chats, library, auth.demoUser().id);
    account.setRequiredConsents(owedConsents(oweConsent));
    tavoni::fakebackend::FakeLegalPages legalPages(backend);
    tavoni::fakebackend::FakeAudioFiles audio(backend);
    serveDemoAudio(audio);
    // The lecture videos' player loads its API script from here in local runs; it shows a clock, not the video.
    tavoni::fakebackend::serveFakeVideoPlayerApi(backend);
    try {
        backend.setFaults(tavoni::fakebackend::FaultScenario::parse(faults, seed.empty() ? 1 : std::stoull(seed)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fakebackend: %s\n", e.what());
        return 2;
    }
    // The web host's sign-in hand-off page: passes the browser's answer on to the app's link.
    backend.on("GET", "/auth/desktop/", [](const tavoni::fakebackend::RecordedRequest &request) {
        tavoni::fakebackend::Reply reply;
        reply.status = 302;
        reply.contentType = "text/plain";
        reply.headers.push_back({ "Location", "com.tavoni.app://login-callback?" + request.query });
        return reply;
    });
    // The help chat page the settings open in the browser: a stand-in that says where the conversation would be.
    backend.on("GET", "/help/chat", [](const tavoni::fakebackend::RecordedRequest &) {
        tavoni::fakebackend::Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body
            = "<!doctype html><html lang=\"ko\"><meta charset=\"utf-8\"><title>1:1 채팅 문의</title>"
              "<body><h1>1:1 채팅 문의</h1><p>로컬 실행에서는 상담 채팅 대신 이 안내만 보여요.</p></body></html>";
        return reply;
    });
    try {
        backend.start(TAVONI_FAKEBACKEND_PORT);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fakebackend: %s\n", e.what());
        return 1;
    }
    std::printf("fakebackend: listening on %s\n", backend.baseUrl().c_str());
    const tavoni::fakebackend::FakeAuthUser demo = auth.demoUser();
    std::printf("fakebackend: authentication at %s, demo account %s, password %s\n", auth.baseUrl().c_str(),
        demo.email.c_str(), demo.password.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    backend.stop();
    reportDemoConsents(account, demo.id);
    return 0;
}
