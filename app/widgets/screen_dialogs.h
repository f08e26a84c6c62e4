#pragma once

#include "app/widgets/app_action_menu.h"
#include "app/widgets/lecture_save_dialog.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QQuickItem;

namespace tavoni {

/// What a text question asks for.
struct TextInputRequest
{
    QString title;
    QString hint;
    QString confirmLabel;
    std::optional<QString> initialValue;
    /// None: no limit.
    std::optional<int> maxLength;
};

/// One row of an action sheet.
struct ActionSheetRow
{
    /// What the sheet answers when this row is chosen.
    QString key;
    QString label;
    /// Drawn in red: the row destroys something.
    bool destructive = false;
    /// A glyph of the icon font; empty shows none.
    QString icon;
    /// Drawn grey and not choosable.
    bool disabled = false;
    /// A second line below the label, such as why the row is disabled.
    QString subtitle;
};

/// One button of an alert; the alert answers its key.
struct AlertButton
{
    QString key;
    QString label;
    /// Drawn as the main choice.
    bool emphasised = false;
};

/// One answer of the acquisition survey: the key it reports and its button's label.
struct SurveyChoice
{
    QString key;
    QString label;
};

/// The dialogs one screen asks its questions with, so that a flow runs the same over the kit's modal surfaces and
/// over a script in tests. Every question completes when it is answered; once the screen is gone none opens and
/// each answers as if dismissed. A flow checks `isMounted` after every await and ends quietly when it is false.
class ScreenDialogs : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The screen is still alive.
    virtual bool isMounted() const = 0;
    /// The screen, for messages shown on its behalf (`ErrorPresenter`); null once it is gone.
    virtual QObject *context() const = 0;

    /// "취소" and `confirmLabel`; true only when confirmed.
    virtual QCoro::Task<bool> confirm(QString title, QString body, QString confirmLabel) = 0;
    /// A destructive question with a red confirming button beside `cancelLabel`; true only when confirmed.
    virtual QCoro::Task<bool> danger(
        QString title, QString body, QString confirmLabel, QString cancelLabel = QStringLiteral("취소"))
        = 0;
    /// A plain question with `buttons` in order; the pressed button's key, or none when dismissed outside them.
    virtual QCoro::Task<std::optional<QString>> alert(QString title, QString body, QList<AlertButton> buttons) = 0;
    /// The entered text without surrounding white space (never empty), or none when cancelled or dismissed.
    virtual QCoro::Task<std::optional<QString>> textInput(TextInputRequest request) = 0;
    /// A bottom sheet titled `title` with one row per entry; the chosen row's key, or none when dismissed.
    virtual QCoro::Task<std::optional<QString>> actionSheet(QString title, QList<ActionSheetRow> rows) = 0;
    /// The kit's action menu (a pop-up from `anchor` with `popup`, else a sheet titled `title` with `lead` above
    /// its rows); the chosen entry's value, or an invalid QVariant when dismissed.
    virtual QCoro::Task<QVariant> actionMenu(
        QQuickItem *anchor, QList<AppMenuEntry> entries, QString title, bool popup, QString lead = QString())
        = 0;
    /// The title-and-folder dialog of a lecture about to be saved; none when cancelled or dismissed.
    virtual QCoro::Task<std::optional<LectureSaveResult>> saveLecture(LectureSaveDialogOptions options) = 0;
    /// The sheet "폴더 선택" over all folders, with quick creation; the chosen folder's id, none when dismissed.
    virtual QCoro::Task<std::optional<QString>> pickFolder() = 0;
    /// The question for consent to AI processing; true only when the user agreed.
    virtual QCoro::Task<bool> askAiConsent() = 0;
    /// A notice from the service with its one button "확인", its body as plain text; true only when confirmed with
    /// it, since the dialog cannot be dismissed outside it.
    virtual QCoro::Task<bool> showNotice(QString title, QString body) = 0;

    /// The full-window survey "Tavoni을 처음 알게 된 곳은 어디인가요?" with one button per choice, in order;
    /// the pressed choice's key, or "skipped" when it closed without one.
    virtual QCoro::Task<QString> acquisitionSurvey(QList<SurveyChoice> choices) = 0;
};

/// The kit's dialogs over the window of one screen item, through `ModalHost`; mounted while that item lives.
class ModalScreenDialogs final : public ScreenDialogs
{
    Q_OBJECT

public:
    explicit ModalScreenDialogs(QQuickItem *screen, QObject *parent = nullptr);

    bool isMounted() const override;
    QObject *context() const override;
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
    QCoro::Task<bool> showNotice(QString title, QString body) override;
    QCoro::Task<QString> acquisitionSurvey(QList<SurveyChoice> choices) override;

private:
    QPointer<QQuickItem> m_screen;
};

} // namespace tavoni
