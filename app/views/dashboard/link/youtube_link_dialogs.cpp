/*
 * Opens the two QML dialogs of the link flow and turns what they close with into typed answers.
 * Each show function builds a C++ object for its dialog, hands it over through `openWithPart`,
 * waits for the closing value and passes it to the matching answer function, where nullopt means
 * the user settled nothing. `ModalYoutubeLinkDialogs` puts both behind the `YoutubeLinkDialogs`
 * interface, and the provider at the end supplies it.
 */
#include "app/views/dashboard/link/youtube_link_dialogs.h"

#include "app/views/dashboard/link/url_dialog_controller.h"
#include "app/views/dashboard/link/youtube_preview_view.h"
#include "app/widgets/modal_host.h"
#include "platform/state/container.h"
#include "platform/state/ref.h"

#include <QQuickItem>
#include <QVariantMap>

#include <memory>

namespace tavoni {

namespace {

/// The kit's dialogs, over the window of the asking screen.
class ModalYoutubeLinkDialogs final : public YoutubeLinkDialogs
{
public:
    explicit ModalYoutubeLinkDialogs(QPointer<state::Container> run)
        : m_run(std::move(run))
    {
    }

    QCoro::Task<std::optional<QString>> askLink(QPointer<QQuickItem> context) override
    {
        return showYoutubeUrlDialog(std::move(context), m_run);
    }

    QCoro::Task<std::optional<YoutubeIngestChoice>> confirmPreview(
        QPointer<QQuickItem> context, YoutubePreview preview) override
    {
        return showYoutubePreviewDialog(std::move(context), std::move(preview));
    }

private:
    QPointer<state::Container> m_run;
};

/// Opens `file` of this folder with `part` as its `partName` property; the dialog owns the part once it exists.
template<class Part>
async::Future<QVariant> openWithPart(
    QQuickItem *context, const QString &file, const char *partName, std::unique_ptr<Part> part)
{
    // A lambda that captured the `unique_ptr` itself could not be copied. The shared holder makes
    // the callback copyable, and still deletes the part if the callback never runs.
    auto owned = std::make_shared<std::unique_ptr<Part>>(std::move(part));
    // The property carries a bare pointer; ownership stays with the holder until the callback
    // below runs.
    const QVariantMap properties { { QString::fromLatin1(partName), QVariant::fromValue(owned->get()) } };
    // The callback gives the part to the surface as a QObject child, so both are destroyed
    // together. It must run once at most: a second run would find the holder empty and call
    // `setParent` on null.
    return ModalHost::openAt(context, QStringLiteral("views/dashboard/link/") + file, properties,
        [owned](QObject *surface) { owned->release()->setParent(surface); });
}

} // namespace

std::optional<QString> youtubeLinkAnswer(const QVariant &closedWith)
{
    // The type is tested because `toString` would also convert other values: a dialog closed with
    // the number 5 would otherwise answer "5".
    if (closedWith.typeId() != QMetaType::QString || closedWith.toString().isEmpty())
        return std::nullopt;
    return closedWith.toString();
}

std::optional<YoutubeIngestChoice> youtubeIngestChoiceAnswer(const QVariant &closedWith)
{
    // The dialog closes with a script object, which reads as a map; a dismissal leaves no value.
    if (!closedWith.isValid() || !closedWith.canConvert<QVariantMap>())
        return std::nullopt;
    // A missing key reads as an empty string too. So { folderId: "a1" } answers folder "a1", and
    // {} answers a choice without a folder, which is not the same as the nullopt of a dismissal.
    const QString folderId = closedWith.toMap().value(QStringLiteral("folderId")).toString();
    return YoutubeIngestChoice { folderId.isEmpty() ? std::nullopt : std::optional<QString>(folderId) };
}

QCoro::Task<std::optional<QString>> showYoutubeUrlDialog(QPointer<QQuickItem> context, QPointer<state::Container> run)
{
    if (!context)
        co_return std::nullopt;
    async::Future<QVariant> closed = openWithPart(context, QStringLiteral("YoutubeUrlDialog.qml"), "controller",
        std::make_unique<UrlDialogController>(std::move(run)));
    const QVariant answer = co_await closed;
    co_return youtubeLinkAnswer(answer);
}

QCoro::Task<std::optional<YoutubeIngestChoice>> showYoutubePreviewDialog(
    QPointer<QQuickItem> context, YoutubePreview preview)
{
    if (!context)
        co_return std::nullopt;
    async::Future<QVariant> closed = openWithPart(context, QStringLiteral("YoutubePreviewDialog.qml"), "preview",
        std::make_unique<YoutubePreviewView>(std::move(preview)));
    const QVariant answer = co_await closed;
    co_return youtubeIngestChoiceAnswer(answer);
}

const state::ServiceProvider<YoutubeLinkDialogs> youtubeLinkDialogsProvider { QStringLiteral("youtubeLinkDialogs"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<YoutubeLinkDialogs>(std::make_unique<ModalYoutubeLinkDialogs>(ref.container()));
    } };

} // namespace tavoni
