// Records the scripted microphone the way mirelo does, with its termination signals and quit path, and says
// "recording" on standard output once audio is in the file. The test then sends SIGTERM.

#include "host/main_window.h"
#include "host/placement_store.h"
#include "host/quit_control.h"
#include "host/recording/native_recording.h"
#include "host/termination_requests.h"
#include "host/tray_port.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_channel.h"
#include "tests/host/recording/scripted_input.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace tavoni;
using namespace tavoni::host;
using channels::EncodableMap;
using channels::EncodableValue;

namespace {

// Keeps the child off any saved window placement: loading gives an empty array and saving drops
// the data.
class NoPlacementStore final : public PlacementStore
{
public:
    QByteArray load() const override { return {}; }
    void save(const QByteArray &) override { }
};

class NoTray final : public TrayPort
{
public:
    bool isAvailable() const override { return false; }
    void setTooltip(const QString &) override { }
    void showNotice(const QString &) override { }
    void showError(const QString &) override { }
};

} // namespace

// Returns 0 only by way of the quit path's exit(0), which ends exec() below; the parent test
// checks that code. Wrong usage gives 2 instead.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <asset id> <capture path>\n", argv[0]);
        return 2;
    }
    // Comes before QApplication and the recorder, since a thread inherits the signal mask of the
    // one that creates it.
    TerminationRequests::blockTerminationSignals();
    QApplication application(argc, argv);
    TerminationRequests termination;

    channels::MessengerPair messengers;
    auto server = std::make_shared<testing::ScriptedServer>();
    testing::ScriptedBackend backend(server);
    // Declared before the recorder, like the backend, because the recorder refers to both: locals
    // are destroyed in reverse order, so it goes first.
    std::atomic<std::int64_t> encoded { 0 };
    NativeRecording recorder(
        messengers.host(), { .backend = &backend, .samplesEncoded = [&](std::int64_t n) { encoded += n; } });
    NoTray tray;
    NoPlacementStore store;
    MainWindow window(store);
    QuitControl quit(
        window, { .recorder = &recorder, .tray = &tray, .exitApplication = [] { QCoreApplication::exit(0); } });
    // A termination signal thus ends the session through QuitControl, as a quit does, instead of
    // killing the process.
    QObject::connect(&termination, &TerminationRequests::requested, &quit, [&quit] { quit.endSession(); });

    channels::MethodChannel app(messengers.app(), QString::fromLatin1(kNativeRecordingChannel));
    // Plays the app's end of the channel and answers each call from the recorder with an empty
    // success.
    app.setMethodCallHandler([](const channels::MethodCall &, channels::MethodResult result) { result.success(); });
    EncodableMap input;
    input[EncodableValue("kind")] = EncodableValue("microphone");
    EncodableMap arguments;
    for (const char *key : { "sessionId", "assetId" })
        arguments[EncodableValue(key)] = EncodableValue(QString::fromLocal8Bit(argv[1]));
    arguments[EncodableValue("ownerUserId")] = EncodableValue("user-7");
    arguments[EncodableValue("filePath")] = EncodableValue(QString::fromLocal8Bit(argv[2]));
    arguments[EncodableValue("input")] = EncodableValue(input);
    // An hour, far longer than the test runs, so the limit does not end the recording before the
    // signal comes.
    arguments[EncodableValue("maxDurationSeconds")] = EncodableValue(3600);
    auto started = app.invoke(QStringLiteral("start"), EncodableValue(arguments));

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Counted up by the recorder's callback and polled here every 10 ms; the atomic lets the
        // two be on different threads.
        if (encoded.load() < 4410)
            return;
        poll.stop();
        std::printf("recording\n");
        // Standard output is a pipe here and so fully buffered; without the flush the line would
        // stay in the child and the parent would time out.
        std::fflush(stdout);
    });
    poll.start(10);
    return application.exec();
}
