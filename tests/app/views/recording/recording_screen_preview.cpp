// Draws the recording screen and saves it as a PNG, for looking at it:
//   recording_screen_preview <out.png> [idle|recording|finished|saving] [width height]
// "recording" records 83 seconds of the fake recorder's silence with a varying level; "finished" ends that session
// as the host does; "saving" opens the save question over the running recording.

#include "app/views/recording/recording_controller.h"
#include "tests/app/views/recording/recording_screen_run.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

namespace {

void runFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        tavoni::async::runPostedTurns();
    }
}

} // namespace

int main(int argc, char **argv)
{
    using namespace tavoni;
    using namespace std::chrono_literals;
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [idle|recording|finished|saving] [width height]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("idle");
    const QSize size = argc > 4 ? QSize(atoi(argv[3]), atoi(argv[4])) : QSize(1280, 800);

    test::RecordingScreenRun run;
    QQmlComponent component(&run.engine, run.router->top()->view());
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        { { QStringLiteral("route"), QVariant::fromValue(run.router->top()) } })));
    if (!screen) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    screen->setParentItem(window.contentItem());
    window.resize(size);
    window.show();
    runFor(300);

    auto *flow = screen->findChild<RecordingController *>(QStringLiteral("recordingController"));
    if (mode != u"idle") {
        flow->start();
        runFor(300);
        // A level that rises and falls, as speech does.
        const int levels[] = { 400, 1200, 3000, 8000, 16000, 9000, 2500, 700, 5000, 12000 };
        for (int tenth = 0; tenth < 830; ++tenth) {
            run.recorder.setLevel(levels[(tenth / 2) % 10]);
            run.time.advance(100ms);
            QCoreApplication::processEvents();
            async::runPostedTurns();
        }
        runFor(300);
    }
    if (mode == u"finished") {
        run.recorder.pushRaw(
            test::endedSnapshot(*flow->progress()->session().assetId, QStringLiteral("completed"), 83'000));
        runFor(300);
    }
    if (mode == u"saving") {
        flow->completeAndSave();
        runFor(600);
    }
    runFor(500);

    const QImage image = window.grabWindow();
    if (!image.save(out)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
