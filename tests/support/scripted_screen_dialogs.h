#pragma once

#include "app/widgets/screen_dialogs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>
#include <variant>

namespace tavoni::test {

/// One question a flow asked, with every text it showed.
struct AskedDialog
{
    enum class Kind {
        confirm,
        danger,
        textInput,
        actionSheet,
        actionMenu,
        alert,
        saveLecture,
        pickFolder,
        aiConsent,
        notice,
        acquisitionSurvey
    };

    Kind kind;
    QString title;
    /// The body of a confirm or danger question; the hint of a text question; the lead of an action menu.
    QString body;
    QString confirmLabel;
    std::optional<QString> initialValue;
    std::optional<int> maxLength;
    /// The rows of a sheet or menu, or the buttons of an alert (an emphasised one as `destructive`), in order.
    QList<ActionSheetRow> rows;
    /// The dismissing button of a danger question.
    QString cancelLabel;
    /// Everything the save dialog was asked with.
    std::optional<LectureSaveDialogOptions> saveOptions;
    /// An action menu asked for its compact form under its anchor, not for a sheet.
    bool popup = false;
    /// The entries of an action menu as offered, states and details included.
    QList<AppMenuEntry> menuEntries;
};

/// Dialogs that answer from a script: each question takes the next queued answer, and a question with none left
/// is dismissed. Every question is recorded. The screen is a QObject the test gives (one a served container owns,
/// so messages shown for it reach that run's snack bars); `setMounted(false)` makes it count as gone while the
/// object lives on.
class ScriptedScreenDialogs final : public ScreenDialogs
{
    Q_OBJECT

public:
    /// A confirm, danger or consent answer, the typed text of a text question (trimmed, cut to its length, none
    /// when blank, as the kit's field does), the key of a sheet row or alert button, the value of a menu entry or
    /// the id of a picked folder, or the answer of a save dialog.
    using Answer = std::variant<bool, std::optional<QString>, QVariant, std::optional<LectureSaveResult>>;

    explicit ScriptedScreenDialogs(QObject *screen = nullptr);

    void answer(Answer next) { m_answers.push_back(std::move(next)); }
    void confirmNext(bool confirmed) { answer(confirmed); }
    void typeNext(std::optional<QString> text) { answer(std::move(text)); }
    void chooseNext(QVariant keyOrValue) { answer(std::move(keyOrValue)); }
    void saveNext(std::optional<LectureSaveResult> result) { answer(std::move(result)); }

    void setMounted(bool mounted) { m_mounted = mounted; }
    /// Runs after a question is recorded and before it is answered (a test unmounts the screen there).
    void setWhenAsked(std::function<void(const AskedDialog &)> whenAsked) { m_whenAsked = std::move(whenAsked); }

    const QList<AskedDialog> &asked() const { return m_asked; }
    /// Answers not taken yet.
    int pendingAnswers() const { return int(m_answers.size()); }

    bool isMounted() const override { return m_mounted && (m_screenGiven ? !m_screen.isNull() : true); }
    /// The screen object even while it counts as gone, so a message shown without checking `isMounted` still
    /// lands and a test sees it.
    QObject *context() const override { return m_screen.data(); }
    QCoro::Task<bool> confirm(QString title, QString body, QString confirmLabel) override;
    QCoro::Task<bool> danger(
        QString title, QString body, QString confirmLabel, QString cancelLabel = QStringLiteral("취소")) override;
    QCoro::Task<std::optional<QString>> alert(QString title, QString body, QList<AlertButton> buttons) override;
    QCoro::Task<std::optional<QString>> textInput(TextInputRequest request) override;
    QCoro::Task<std::optional<QString>> actionSheet(QString title, QList<ActionSheetRow> rows) override;
    QCoro::Task<QVariant> actionMenu(
        QQuickItem *anchor, QList<AppMenuEntry> entries, QString title, bool popup, QString lead = QString()) override;
    QCoro::Task<std::optional<LectureSaveResult>> saveLecture(LectureSaveDialogOptions options) override;
    QCoro::Task<std::optional<QString>> pickFolder() override;
    QCoro::Task<bool> askAiConsent() override;
    /// Confirmed with "확인" when the next answer is true; without one, closed otherwise.
    QCoro::Task<bool> showNotice(QString title, QString body) override;
    /// The survey's choices are recorded as rows; the next answer is the chosen key (`typeNext`), none closes it.
    QCoro::Task<QString> acquisitionSurvey(QList<SurveyChoice> choices) override;

private:
    /// Records the question and takes the next answer; none when the screen is gone or the script ran out.
    std::optional<Answer> ask(AskedDialog dialog);

    QPointer<QObject> m_screen;
    bool m_screenGiven;
    bool m_mounted = true;
    std::deque<Answer> m_answers;
    QList<AskedDialog> m_asked;
    std::function<void(const AskedDialog &)> m_whenAsked;
};

} // namespace tavoni::test
