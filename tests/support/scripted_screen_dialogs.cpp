/*
 * Answers a flow's dialogs from the test's queue instead of showing anything. Each dialog method
 * builds an AskedDialog from its arguments, hands a copy to ask(), which records it and takes the
 * next answer, and lets answerAs() unwrap that answer into the type the dialog expects. No answer,
 * or one of the wrong type, becomes that dialog's own dismissal value: false, none, an invalid
 * QVariant or "skipped". Answers are matched to questions by order alone, so a test must queue
 * them in the order the flow asks.
 */
#include "tests/support/scripted_screen_dialogs.h"

#include "app/widgets/dialog_answers.h"

#include <gtest/gtest.h>

namespace tavoni::test {

namespace {

const char *kindName(AskedDialog::Kind kind)
{
    // Without a default case, a compiler can warn when a new kind is missing here.
    switch (kind) {
    case AskedDialog::Kind::confirm:
        return "confirm";
    case AskedDialog::Kind::danger:
        return "danger";
    case AskedDialog::Kind::textInput:
        return "textInput";
    case AskedDialog::Kind::actionSheet:
        return "actionSheet";
    case AskedDialog::Kind::actionMenu:
        return "actionMenu";
    case AskedDialog::Kind::alert:
        return "alert";
    case AskedDialog::Kind::saveLecture:
        return "saveLecture";
    case AskedDialog::Kind::pickFolder:
        return "pickFolder";
    case AskedDialog::Kind::aiConsent:
        return "aiConsent";
    case AskedDialog::Kind::acquisitionSurvey:
        return "acquisitionSurvey";
    case AskedDialog::Kind::notice:
        return "notice";
    }
    return "?";
}

// A scripted answer of the wrong kind is a mistake in the test, not a dismissal.
template<typename T>
std::optional<T> answerAs(const std::optional<ScriptedScreenDialogs::Answer> &answer, const AskedDialog &dialog)
{
    if (!answer)
        return std::nullopt;
    if (const T *value = std::get_if<T>(&*answer))
        return *value;
    // The answer has already left the queue, so the next question takes the one after it.
    // ADD_FAILURE marks the test failed without stopping it, and the flow goes on as if dismissed.
    ADD_FAILURE() << "the scripted answer does not fit the " << kindName(dialog.kind) << " question \""
                  << dialog.title.toStdString() << "\"";
    return std::nullopt;
}

} // namespace

// Deleting a given screen nulls the QPointer; m_screenGiven tells that apart from never having had
// a screen, which still counts as mounted.
ScriptedScreenDialogs::ScriptedScreenDialogs(QObject *screen)
    : m_screen(screen)
    , m_screenGiven(screen != nullptr)
{
}

std::optional<ScriptedScreenDialogs::Answer> ScriptedScreenDialogs::ask(AskedDialog dialog)
{
    m_asked.append(dialog);
    if (m_whenAsked)
        m_whenAsked(dialog);
    // Checked after the hook, so a hook that unmounts the screen dismisses this very question and
    // its answer stays queued: with two queued, pendingAnswers() remains 2. An answer the hook
    // queues while the script is empty is taken at once.
    if (!isMounted() || m_answers.empty())
        return std::nullopt;
    Answer next = std::move(m_answers.front());
    m_answers.pop_front();
    return next;
}

QCoro::Task<bool> ScriptedScreenDialogs::confirm(QString title, QString body, QString confirmLabel)
{
    const AskedDialog dialog { AskedDialog::Kind::confirm, title, body, confirmLabel, std::nullopt, std::nullopt, {} };
    co_return answerAs<bool>(ask(dialog), dialog).value_or(false);
}

QCoro::Task<bool> ScriptedScreenDialogs::danger(QString title, QString body, QString confirmLabel, QString cancelLabel)
{
    const AskedDialog dialog { AskedDialog::Kind::danger, title, body, confirmLabel, std::nullopt, std::nullopt, {},
        cancelLabel };
    co_return answerAs<bool>(ask(dialog), dialog).value_or(false);
}

QCoro::Task<std::optional<QString>> ScriptedScreenDialogs::alert(
    QString title, QString body, QList<AlertButton> buttons)
{
    QList<ActionSheetRow> rows;
    for (const AlertButton &button : buttons)
        rows.append(ActionSheetRow { button.key, button.label, button.emphasised, {} });
    const AskedDialog dialog { AskedDialog::Kind::alert, title, body, {}, std::nullopt, std::nullopt, rows };
    const std::optional<QVariant> key = answerAs<QVariant>(ask(dialog), dialog);
    // An invalid QVariant scripts a dismissal. A valid key is returned without comparing it to the
    // buttons, so a mistyped one reaches the flow.
    if (!key || !key->isValid())
        co_return std::nullopt;
    co_return key->toString();
}

QCoro::Task<std::optional<QString>> ScriptedScreenDialogs::textInput(TextInputRequest request)
{
    const AskedDialog dialog { AskedDialog::Kind::textInput, request.title, request.hint, request.confirmLabel,
        request.initialValue, request.maxLength, {} };
    // The outer optional is empty when no answer was taken, the inner one when the test scripted a
    // cancel; both end as none.
    const std::optional<std::optional<QString>> typed = answerAs<std::optional<QString>>(ask(dialog), dialog);
    if (!typed || !*typed)
        co_return std::nullopt;
    QString text = **typed;
    // A limit of zero or less cuts nothing; with a limit of 3, "abcde" becomes "abc". The cut
    // comes before textInputAnswer, which decides what the flow gets.
    if (request.maxLength && *request.maxLength > 0)
        text.truncate(*request.maxLength);
    co_return textInputAnswer(text);
}

QCoro::Task<std::optional<QString>> ScriptedScreenDialogs::actionSheet(QString title, QList<ActionSheetRow> rows)
{
    const AskedDialog dialog { AskedDialog::Kind::actionSheet, title, {}, {}, std::nullopt, std::nullopt, rows };
    const std::optional<QVariant> key = answerAs<QVariant>(ask(dialog), dialog);
    if (!key || !key->isValid())
        co_return std::nullopt;
    co_return key->toString();
}

QCoro::Task<QVariant> ScriptedScreenDialogs::actionMenu(
    QQuickItem *, QList<AppMenuEntry> entries, QString title, bool popup, QString lead)
{
    QList<ActionSheetRow> rows;
    // Rows hold each value as text for easy comparison; the entries kept below retain the original
    // QVariant.
    for (const AppMenuEntry &entry : entries)
        rows.append(ActionSheetRow { entry.value.toString(), entry.label, entry.destructive, entry.icon });
    AskedDialog dialog { AskedDialog::Kind::actionMenu, title, lead, {}, std::nullopt, std::nullopt, rows };
    dialog.popup = popup;
    dialog.menuEntries = entries;
    // Unlike a sheet's key, the value goes back as the QVariant the test queued, not turned into
    // text.
    co_return answerAs<QVariant>(ask(dialog), dialog).value_or(QVariant());
}

QCoro::Task<std::optional<LectureSaveResult>> ScriptedScreenDialogs::saveLecture(LectureSaveDialogOptions options)
{
    const AskedDialog dialog { AskedDialog::Kind::saveLecture, options.dialogTitle, options.fieldHint,
        options.confirmLabel, options.initialTitle, lectureTitleMaxLength, {}, options.cancelLabel, options };
    // The scripted result is passed on as it is; lectureTitleMaxLength is recorded but not applied
    // to its title.
    co_return answerAs<std::optional<LectureSaveResult>>(ask(dialog), dialog).value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> ScriptedScreenDialogs::pickFolder()
{
    const AskedDialog dialog { AskedDialog::Kind::pickFolder, QStringLiteral("폴더 선택"), {}, {}, std::nullopt,
        std::nullopt, {} };
    const std::optional<QVariant> folderId = answerAs<QVariant>(ask(dialog), dialog);
    if (!folderId || !folderId->isValid())
        co_return std::nullopt;
    co_return folderId->toString();
}

QCoro::Task<bool> ScriptedScreenDialogs::askAiConsent()
{
    const AskedDialog dialog { AskedDialog::Kind::aiConsent, QStringLiteral("AI 기능 이용 동의"), {}, {}, std::nullopt,
        std::nullopt, {} };
    co_return answerAs<bool>(ask(dialog), dialog).value_or(false);
}

QCoro::Task<bool> ScriptedScreenDialogs::showNotice(QString title, QString body)
{
    const AskedDialog dialog { AskedDialog::Kind::notice, title, body, QStringLiteral("확인"), std::nullopt,
        std::nullopt, {} };
    co_return answerAs<bool>(ask(dialog), dialog).value_or(false);
}

QCoro::Task<QString> ScriptedScreenDialogs::acquisitionSurvey(QList<SurveyChoice> choices)
{
    AskedDialog dialog { AskedDialog::Kind::acquisitionSurvey, QStringLiteral("Tavoni을 처음 알게 된 곳은 어디인가요?"),
        {}, {}, std::nullopt, std::nullopt, {} };
    for (const SurveyChoice &choice : choices)
        dialog.rows.append(ActionSheetRow { choice.key, choice.label });
    // value_or flattens the two optionals, so an empty script and a scripted none both end as
    // "skipped". The key must be queued as an optional string; one queued with chooseNext fails
    // the test.
    const std::optional<QString> chosen = answerAs<std::optional<QString>>(ask(dialog), dialog).value_or(std::nullopt);
    co_return chosen.value_or(QStringLiteral("skipped"));
}

} // namespace tavoni::test
