// Draws the recording input dialog over an empty window and saves it as a PNG, for looking at it:
//   desktop_input_dialog_preview <out.png> [opened|application|system] [width height]
// "opened" is the dialog as it opens; "application" picks a window and mixes in a microphone; "system" records the
// computer's sound. The host's lists hold one unreadable microphone, so the drop banner shows.

#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/services/recording/native_recording_service.h"
#include "app/views/recording/desktop_input_choice.h"
#include "app/views/recording/desktop_input_dialog.h"
#include "platform/channels/messenger.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "tests/support/fake_recorder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

extern void qml_register_types_Tavoni_App();

namespace {

using namespace tavoni;

void runFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class NoHold final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &, bool) override { }
};

/// One item of a list the host answers: an id (text for a microphone, a process id for an application) and a name.
channels::EncodableValue item(const channels::EncodableValue &id, const char *name)
{
    return channels::EncodableMap { { channels::EncodableValue("id"), id },
        { channels::EncodableValue("name"), channels::EncodableValue(name) } };
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [opened|application|system] [width height]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("application");
    const QSize size = argc > 4 ? QSize(atoi(argv[3]), atoi(argv[4])) : QSize(1280, 800);

    state::Container container;
    qml_register_types_Tavoni_App();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    state::ProviderHandle::serve(engine, container);

    channels::MessengerPair pair;
    test::FakeRecorder recorder(pair.host());
    recorder.setInputSources(channels::EncodableMap {
        { channels::EncodableValue("microphones"),
            channels::EncodableList { item("", "이름만 있는 마이크"), item("usb", "USB 콘덴서 마이크"),
                item("headset", "블루투스 헤드셋") } },
        { channels::EncodableValue("applications"),
            channels::EncodableList { item(std::int64_t(4242), "일반물리학 3주차 - 온라인 강의실"),
                item(std::int64_t(5151), "<b>회의</b> & 노트 — 화상 회의") } },
        { channels::EncodableValue("supportsSystemAudio"), channels::EncodableValue(true) },
    });
    NoHold hold;
    NativeRecordingService service(&pair.app(), hold, *container.read(listParseLedgerProvider));

    QQuickWindow window;
    window.resize(size);
    window.setColor(Qt::white);
    // The dialog opens over an item of the engine, as over a screen.
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem {}\n", QUrl());
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.create()));
    screen->setParentItem(window.contentItem());
    screen->setSize(size);
    window.show();

    // Discarded when the preview ends; the dialog stays open until then.
    QCoro::Task<std::optional<DesktopRecordingInput>> chosen = showDesktopInputDialog(screen.get(), service);
    runFor(300);
    auto *choice = window.contentItem()->findChild<DesktopInputChoice *>();
    if (!choice) {
        std::fprintf(stderr, "the dialog did not open\n");
        return 1;
    }
    if (mode == u"application") {
        choice->chooseKind(1);
        choice->chooseApplication(0);
        choice->setIncludeMicrophone(true);
        choice->chooseMicrophone(1);
    } else if (mode == u"system") {
        choice->chooseKind(2);
    }
    runFor(500);

    const QImage image = window.grabWindow();
    if (!image.save(out)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
