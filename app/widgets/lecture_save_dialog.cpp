/*
 * Opens the save dialog for a lecture and turns the value it closes with into a typed answer. The
 * options become the properties of the QML dialog, and an optional notice is built and attached
 * through a callback that receives the dialog's surface. A coroutine awaits the closing value and
 * hands it to lectureSaveAnswer, which alone decides what counts as an answer.
 */
#include "app/widgets/lecture_save_dialog.h"

#include "app/widgets/modal_host.h"
#include "platform/log/log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace tavoni {

namespace {

// Takes the future by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<std::optional<LectureSaveResult>> answerOf(async::Future<QVariant> closed)
{
    const QVariant closedWith = co_await closed;
    co_return lectureSaveAnswer(closedWith);
}

// The notice is made in the asking item's context, so it sees what the asking screen sees; the dialog owns it.
void attachNotice(QObject *surface, QQuickItem *context, const QUrl &file, const QVariantMap &properties)
{
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        return;
    QQmlComponent component(engine, file);
    // Initial properties are set during creation, as required properties demand. A component that
    // is not ready at once counts as failed.
    QObject *notice
        = component.isReady() ? component.createWithInitialProperties(properties, qmlContext(context)) : nullptr;
    if (!notice) {
        // A failed notice is logged and the dialog goes on without it.
        log::write(QStringLiteral("[widgets] 저장 창의 안내를 만들지 못했어요: ") + component.errorString());
        return;
    }
    notice->setParent(surface);
    surface->setProperty("statusNotice", QVariant::fromValue(notice));
}

} // namespace

std::optional<LectureSaveResult> lectureSaveAnswer(const QVariant &closedWith)
{
    // A value that is not a map converts to an empty one, so closing without an answer ends in the
    // empty title case below.
    const QVariantMap answer = closedWith.toMap();
    const QString title = answer.value(QStringLiteral("title")).toString().trimmed();
    if (title.isEmpty())
        return std::nullopt;
    const QString folderId = answer.value(QStringLiteral("folderId")).toString();
    // An empty folder id means the top level: a title of " Algebra " with an empty id gives
    // "Algebra" and no folder.
    return LectureSaveResult { title, folderId.isEmpty() ? std::nullopt : std::optional<QString>(folderId) };
}

async::Future<std::optional<LectureSaveResult>> showLectureSaveDialog(
    QQuickItem *context, LectureSaveDialogOptions options)
{
    QVariantMap properties {
        { QStringLiteral("title"), options.dialogTitle },
        { QStringLiteral("confirmLabel"), options.confirmLabel },
        { QStringLiteral("cancelLabel"), options.cancelLabel },
        { QStringLiteral("hint"), options.fieldHint },
        { QStringLiteral("initialText"), options.initialTitle },
        { QStringLiteral("maxLength"), lectureTitleMaxLength },
        { QStringLiteral("barrierDismissible"), options.barrierDismissible },
    };
    // Passed only when chosen, so that no folder is not confused with an empty id.
    if (options.initialFolderId)
        properties.insert(QStringLiteral("folderId"), *options.initialFolderId);
    if (options.titleIcon) {
        properties.insert(QStringLiteral("titleIcon"), options.titleIcon->glyph);
        properties.insert(QStringLiteral("titleIconColor"), options.titleIcon->color);
    }
    std::function<void(QObject *)> wire;
    if (options.statusNotice) {
        // The file and properties are copied into the callback, so it does not depend on the
        // options, which end with this function.
        wire = [context, file = *options.statusNotice, noticeProperties = options.statusNoticeProperties](
                   QObject *surface) { attachNotice(surface, context, file, noticeProperties); };
    }
    return async::toFuture(
        answerOf(ModalHost::open(context, QStringLiteral("LectureSaveDialog.qml"), properties, wire)));
}

} // namespace tavoni
