/*
 * Asks a screen's questions through modal surfaces and hands each answer back from a coroutine.
 * Every question takes the same path: it tests the shared screen pointer, answers with its
 * dismissed value if that is null, else opens a surface over the screen, suspends on the future
 * and converts the result where needed. The pointer is tested only before opening, so an answer
 * alone does not tell whether the screen survived the wait. Past its await no question reads a
 * member of this object; what it needs by then is held in its own locals.
 */
#include "app/widgets/screen_dialogs.h"

#include "app/theme/app_icons.h"
#include "app/theme/palette.h"
#include "app/widgets/ai_consent_dialog.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/folder_picker_sheet.h"
#include "app/widgets/modal_host.h"

#include <QQuickItem>

namespace tavoni {

ModalScreenDialogs::ModalScreenDialogs(QQuickItem *screen, QObject *parent)
    : ScreenDialogs(parent)
    , m_screen(screen)
{
}

bool ModalScreenDialogs::isMounted() const
{
    // The guarded pointer clears itself when the item is destroyed, so nothing has to report the
    // screen's end here.
    return !m_screen.isNull();
}

QObject *ModalScreenDialogs::context() const
{
    return m_screen.data();
}

// Each question holds the kit's future in a named variable before awaiting it: GCC 12 mishandles an awaited
// temporary.

QCoro::Task<bool> ModalScreenDialogs::confirm(QString title, QString body, QString confirmLabel)
{
    // The strings are parameters by value, so the copies live in the coroutine's frame for as long
    // as the dialog is open, whatever the caller does with its own.
    if (!m_screen)
        co_return false;
    async::Future<bool> answer = AppDialog::confirm(m_screen, title, body, confirmLabel);
    co_return co_await answer;
}

QCoro::Task<bool> ModalScreenDialogs::danger(QString title, QString body, QString confirmLabel, QString cancelLabel)
{
    if (!m_screen)
        co_return false;
    async::Future<bool> answer = AppDialog::danger(m_screen, title, body, confirmLabel, cancelLabel);
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> ModalScreenDialogs::alert(QString title, QString body, QList<AlertButton> buttons)
{
    if (!m_screen)
        co_return std::nullopt;
    QList<AppDialogAction> actions;
    for (const AlertButton &button : buttons) {
        // The button's key becomes the value the dialog closes with, so with keys `keep` and
        // `drop`, pressing the second makes the task answer `drop`.
        actions.append(AppDialogAction::closing(button.label, button.key,
            button.emphasised ? AppDialogActionVariant::Primary : AppDialogActionVariant::Ghost));
    }
    AppDialogOptions options;
    options.body = body;
    async::Future<QVariant> closed = AppDialog::show(m_screen, title, actions, options);
    const QVariant key = co_await closed;
    // Validity is tested rather than content: a key that is an empty string is still a valid
    // variant and comes back as an answer, not as none.
    if (!key.isValid())
        co_return std::nullopt;
    co_return key.toString();
}

QCoro::Task<std::optional<QString>> ModalScreenDialogs::textInput(TextInputRequest request)
{
    if (!m_screen)
        co_return std::nullopt;
    // The fields go by position and not in the order `TextInputRequest` declares them: the initial
    // value comes before the confirm label.
    async::Future<std::optional<QString>> answer = AppDialog::textInput(
        m_screen, request.title, request.hint, request.initialValue, request.confirmLabel, request.maxLength);
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> ModalScreenDialogs::actionSheet(QString title, QList<ActionSheetRow> rows)
{
    if (!m_screen)
        co_return std::nullopt;
    QList<AppMenuEntry> entries;
    // Filled by position, so the order must match `AppMenuEntry`; the row's key takes the third
    // place and is the value read back below.
    for (const ActionSheetRow &row : rows)
        entries.append(AppMenuEntry {
            row.icon, row.label, row.key, row.destructive, false, std::nullopt, {}, row.disabled, row.subtitle });
    // The sheet form of the action menu: rows with icons and red destructive labels, as the kit draws them.
    async::Future<QVariant> chosen = showAppActionMenu(nullptr, m_screen, entries, nullptr, title, false);
    const QVariant key = co_await chosen;
    if (!key.isValid())
        co_return std::nullopt;
    co_return key.toString();
}

QCoro::Task<QVariant> ModalScreenDialogs::actionMenu(
    QQuickItem *anchor, QList<AppMenuEntry> entries, QString title, bool popup, QString lead)
{
    if (!m_screen)
        co_return QVariant();
    async::Future<QVariant> chosen = showAppActionMenu(anchor, m_screen, entries, nullptr, title, popup, lead);
    co_return co_await chosen;
}

QCoro::Task<std::optional<LectureSaveResult>> ModalScreenDialogs::saveLecture(LectureSaveDialogOptions options)
{
    if (!m_screen)
        co_return std::nullopt;
    async::Future<std::optional<LectureSaveResult>> answer = showLectureSaveDialog(m_screen, std::move(options));
    co_return co_await answer;
}

QCoro::Task<std::optional<QString>> ModalScreenDialogs::pickFolder()
{
    if (!m_screen)
        co_return std::nullopt;
    async::Future<std::optional<QString>> chosen = showFolderPicker(m_screen);
    co_return co_await chosen;
}

QCoro::Task<bool> ModalScreenDialogs::showNotice(QString title, QString body)
{
    if (!m_screen)
        co_return false;
    AppDialogOptions options;
    options.barrierDismissible = false;
    options.body = body;
    options.bodyMaxHeight = 360;
    options.maxWidth = 440;
    options.titleIcon = AppDialogIcon { iconGlyph(IconRole::notice), palette::color(palette::accent) };
    async::Future<QVariant> closed = AppDialog::show(m_screen, title,
        { AppDialogAction::closing(QStringLiteral("확인"), true, AppDialogActionVariant::Primary) }, options);
    const QVariant confirmed = co_await closed;
    co_return confirmed.isValid() && confirmed.toBool();
}

QCoro::Task<bool> ModalScreenDialogs::askAiConsent()
{
    if (!m_screen)
        co_return false;
    async::Future<bool> answer = showAiConsentDialog(m_screen);
    co_return co_await answer;
}

QCoro::Task<QString> ModalScreenDialogs::acquisitionSurvey(QList<SurveyChoice> choices)
{
    const QString skipped = QStringLiteral("skipped");
    if (!m_screen)
        co_return skipped;
    QVariantList buttons;
    for (const SurveyChoice &choice : choices)
        buttons.append(
            QVariantMap { { QStringLiteral("key"), choice.key }, { QStringLiteral("label"), choice.label } });
    // The survey sits beside the consent screen it belongs to.
    async::Future<QVariant> closed = ModalHost::openAt(m_screen,
        QStringLiteral("views/consent/AcquisitionSurveyScreen.qml"), { { QStringLiteral("choices"), buttons } });
    const QVariant key = co_await closed;
    // An invalid variant turns into an empty string, so closing without a choice and a choice with
    // an empty key both report `skipped`; a key such as `friend` passes through unchanged.
    const QString answer = key.toString();
    co_return answer.isEmpty() ? skipped : answer;
}

} // namespace tavoni
