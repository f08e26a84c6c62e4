/*
 * Lists the recorder's inputs, opens the dialog on a choice built from them and returns the input
 * it closes with.
 */
#include "app/views/recording/desktop_input_dialog.h"

#include "app/services/recording/native_recording_service.h"
#include "app/views/recording/desktop_input_choice.h"
#include "app/widgets/modal_host.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace tavoni {

QCoro::Task<std::optional<DesktopRecordingInput>> showDesktopInputDialog(
    QQuickItem *context, NativeRecordingService &recorder)
{
    // The item may be destroyed while the listing is awaited, so it is watched and checked again
    // afterwards.
    QPointer<QQuickItem> screen(context);
    QCoro::Task<DesktopRecordingSources> asked = recorder.getInputSources();
    DesktopRecordingSources sources = co_await std::move(asked);
    if (!screen)
        co_return std::nullopt;

    // The dialog owns its choice once it exists; until then (and when it cannot be made) the choice is ours.
    auto choice = std::make_unique<DesktopInputChoice>(std::move(sources));
    const QVariantMap properties { { QStringLiteral("choice"), QVariant::fromValue(choice.get()) } };
    // Once the surface is the parent, it deletes the choice. If the callback never runs, the
    // unique_ptr still does so when the coroutine ends.
    async::Future<QVariant> closed = ModalHost::openAt(screen, QStringLiteral("views/recording/DesktopInputDialog.qml"),
        properties, [&choice](QObject *surface) { choice.release()->setParent(surface); });
    const QVariant answer = co_await closed;
    // A dialog closed with no value, or with one of another type, counts as cancelled.
    if (answer.metaType() != QMetaType::fromType<DesktopRecordingInput>())
        co_return std::nullopt;
    co_return answer.value<DesktopRecordingInput>();
}

} // namespace tavoni
