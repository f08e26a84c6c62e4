/*
 * Holds the state behind the link field and moves text between the user, the clipboard and the
 * dialog. The public actions run inside `async::guard`; `paste` and `autofill` spawn static
 * coroutines that hold the controller by QPointer, await `readClipboard` and test the controller
 * again before they write. Both write through `replaceText`, while `edit` sets the text itself.
 * `m_userEdited` and `m_closed` are never reset, so one edit, one filled paste or `close` ends
 * autofilling for the controller's lifetime.
 */
#include "app/views/dashboard/link/url_dialog_controller.h"

#include "app/core/video_link.h"
#include "app/navigation/app_lifecycle.h"
#include "app/services/export/clipboard.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString urlDialogControllerTag = QStringLiteral("[YoutubeUrlDialog] ");

} // namespace

UrlDialogController::UrlDialogController(QPointer<state::Container> run, QObject *parent)
    : QObject(parent)
    , m_run(std::move(run))
{
    // Without a container or a lifecycle source nothing is followed, and `autofill` runs only when
    // it is called from outside.
    AppLifecycleSource *lifecycle = m_run ? m_run->read(appLifecycleProvider)->get() : nullptr;
    if (!lifecycle)
        return;
    connect(lifecycle, &AppLifecycleSource::stateChanged, this,
        async::guarded(urlDialogControllerTag, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed)
                autofill();
        }));
}

bool UrlDialogController::canSubmit() const
{
    return looksLikeYoutubeUrl(m_text);
}

void UrlDialogController::edit(const QString &text)
{
    async::guard(urlDialogControllerTag, [&] {
        // Set even when the text is unchanged, and kept when the user empties the field again, so
        // a cleared field is not refilled.
        m_userEdited = true;
        if (text != m_text) {
            m_text = text;
            Q_EMIT textChanged();
        }
        // Typing may take the error line away once the text is a link, but only a submit or a paste brings it.
        if (m_error)
            setError(!looksLikeYoutubeUrl(m_text));
    });
}

void UrlDialogController::submit()
{
    async::guard(urlDialogControllerTag, [&] {
        const QString link = m_text.trimmed();
        if (looksLikeYoutubeUrl(link)) {
            Q_EMIT linkChosen(link);
            return;
        }
        setError(true);
    });
}

void UrlDialogController::paste()
{
    async::guard(urlDialogControllerTag, [&] { async::spawn(runPaste(this), urlDialogControllerTag); });
}

void UrlDialogController::autofill()
{
    async::guard(urlDialogControllerTag, [&] {
        if (mayAutofill())
            async::spawn(runAutofill(this), urlDialogControllerTag);
    });
}

void UrlDialogController::close()
{
    async::guard(urlDialogControllerTag, [&] {
        m_closed = true;
        if (m_run) {
            // Drops every connection from the lifecycle source to this controller. A clipboard
            // read already under way goes on, and `m_closed` stops its result from being used.
            if (AppLifecycleSource *lifecycle = m_run->read(appLifecycleProvider)->get())
                disconnect(lifecycle, nullptr, this, nullptr);
        }
    });
}

QCoro::Task<void> UrlDialogController::runPaste(QPointer<UrlDialogController> self)
{
    QCoro::Task<QString> reading = self->readClipboard();
    const QString pasted = co_await std::move(reading);
    if (!self || self->m_closed || pasted.isEmpty())
        co_return;
    // Reached only with text in hand: pasting from an empty clipboard leaves the field untouched
    // and still open to autofill.
    self->m_userEdited = true;
    self->replaceText(pasted);
    self->setError(!looksLikeYoutubeUrl(pasted));
}

QCoro::Task<void> UrlDialogController::runAutofill(QPointer<UrlDialogController> self)
{
    QCoro::Task<QString> reading = self->readClipboard();
    const QString copied = co_await std::move(reading);
    // The user may have typed, pasted or closed the dialog while the clipboard was read; their text wins.
    if (!self || !self->mayAutofill() || !looksLikeYoutubeUrl(copied))
        co_return;
    self->replaceText(copied);
}

QCoro::Task<QString> UrlDialogController::readClipboard()
{
    if (!m_run)
        co_return QString();
    Clipboard *clipboard = m_run->read(clipboardProvider)->get();
    try {
        // After this wait only locals are used, so the read can finish even if the controller is
        // destroyed meanwhile.
        QCoro::Task<QString> reading = clipboard->text();
        const QString text = co_await std::move(reading);
        co_return text.trimmed();
    } catch (const std::exception &error) {
        log::write(urlDialogControllerTag + QStringLiteral("클립보드를 읽지 못함: ") + QString::fromUtf8(error.what()));
    }
    co_return QString();
}

bool UrlDialogController::mayAutofill() const
{
    // A field holding only spaces counts as empty and may be filled over.
    return !m_closed && !m_userEdited && m_text.trimmed().isEmpty();
}

void UrlDialogController::replaceText(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    // Sent even when the text is the same, because the field still has to place its caret.
    Q_EMIT textReplaced(text);
}

void UrlDialogController::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT showsErrorChanged();
}

} // namespace tavoni
