#include "tests/fakebackend/fake_composition.h"

#include "tests/fakebackend/demo_chats.h"
#include "tests/fakebackend/demo_library.h"
#include "tests/fakebackend/fake_video_player_api.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace tavoni::fakebackend {

namespace {

/// The demo lectures' audio: a tone made once and kept in the temporary folder for later starts.
void serveDemoAudio(FakeAudioFiles &audio)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("tavoni-fakebackend"));
    const QString path = QDir(folder).filePath(QString::fromUtf8(demoAudioName));
    if (!QFile::exists(path)) {
        const QString making = path + QStringLiteral(".making.m4a");
        if (!QDir().mkpath(folder) || !makeToneM4a(making.toStdString(), 90) || !QFile::rename(making, path)) {
            QFile::remove(making);
            std::fprintf(stderr, "fakebackend: no demo audio (is ffmpeg installed?)\n");
            return;
        }
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        audio.add(demoAudioName, file.readAll().toStdString());
}

FakeAuthOptions authOptionsOf(const FakeCompositionOptions &options)
{
    FakeAuthOptions auth;
    auth.prefix = options.authPrefix;
    auth.demoPassword = options.demoPassword;
    return auth;
}

} // namespace

int appBackendPort()
{
    return TAVONI_FAKEBACKEND_PORT;
}

std::string appAuthPrefix()
{
    return TAVONI_FAKEAUTH_PREFIX;
}

FakeComposition::FakeComposition(FakeCompositionOptions options)
    : auth(backend, authOptionsOf(options))
    , account(backend, auth)
    , library(backend, auth)
    // After the account routes: it answers the capability probe in their place.
    , uploads(backend, auth, library, account.featureSwitches())
    , quizzes(backend, auth, library)
    , books(backend, auth)
    , chats(backend, auth)
    , legalPages(backend)
    , audio(backend)
    , processing(library, uploads, books, audio,
          { .duration = options.processingTime, .clock = options.processingClock, .onProcessed = options.onProcessed })
{
    const std::string demo = auth.demoUser().id;
    account.setFeatureSwitches({ .youtubeIngest = true, .pdfIngest = true });
    seedDemoLibrary(library, demo);
    account.addNotice(demo,
        { 1, "서비스 점검 안내",
            "12월 20일 새벽 2시부터 4시까지 서비스 점검이 있어요.\n점검 중에는 강의 목록을 새로 받을 수 없어요." });
    books.addBook(demoBookId, demoBook());
    seedDemoChats(chats, library, demo);
    account.setRequiredConsents(options.owedConsents);
    serveDemoAudio(audio);
    // The lecture videos' player loads its API script from here in local runs; it shows a clock, not the video.
    serveFakeVideoPlayerApi(backend);
    backend.setFaults(options.faults);
    // The web host's sign-in hand-off page: passes the browser's answer on to the app's link.
    backend.on("GET", "/auth/desktop/", [](const RecordedRequest &request) {
        Reply reply;
        reply.status = 302;
        reply.contentType = "text/plain";
        reply.headers.push_back({ "Location", "com.tavoni.app://login-callback?" + request.query });
        return reply;
    });
    // The help chat page the settings open in the browser: a stand-in that says where the conversation would be.
    backend.on("GET", "/help/chat", [](const RecordedRequest &) {
        Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body
            = "<!doctype html><html lang=\"ko\"><meta charset=\"utf-8\"><title>1:1 채팅 문의</title>"
              "<body><h1>1:1 채팅 문의</h1><p>로컬 실행에서는 상담 채팅 대신 이 안내만 보여요.</p></body></html>";
        return reply;
    });
}

FakeComposition::~FakeComposition()
{
    // Before the parts go, so no handler runs against a part already gone.
    backend.stop();
}

} // namespace tavoni::fakebackend
