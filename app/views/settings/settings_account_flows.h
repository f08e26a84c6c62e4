#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

struct SettingsScreenParts;

/// The settings screen's account flows and the state of its two deletion dialogs: the sign-out, the cancellation
/// of a scheduled deletion, the dialog that asks for the confirmation word and sends the deletion, and the dialog
/// that follows it, which can only be left by cancelling the deletion or by signing out. A failure is told and
/// leaves the dialog open with its buttons enabled again; every step after a wait checks that the screen is still
/// there and stops quietly otherwise.
class SettingsAccountFlows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings controller")
    Q_PROPERTY(bool deleteDialogOpen READ deleteDialogOpen NOTIFY changed)
    /// What the user typed into the confirmation field.
    Q_PROPERTY(QString deleteText READ deleteText WRITE setDeleteText NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(bool deleteSubmitting READ deleteSubmitting NOTIFY changed)
    Q_PROPERTY(bool scheduledDialogOpen READ scheduledDialogOpen NOTIFY changed)
    Q_PROPERTY(QString scheduledText READ scheduledText NOTIFY changed)
    Q_PROPERTY(bool scheduledBusy READ scheduledBusy NOTIFY changed)

public:
    /// `parts` belong to the controller, this object's parent, and live as long as it does.
    SettingsAccountFlows(const SettingsScreenParts &parts, QObject *parent);

    bool deleteDialogOpen() const { return m_deleteDialogOpen; }
    QString deleteText() const { return m_deleteText; }
    void setDeleteText(const QString &text);
    bool canDelete() const;
    bool deleteSubmitting() const { return m_deleteSubmitting; }
    bool scheduledDialogOpen() const { return m_scheduledDialogOpen; }
    QString scheduledText() const { return m_scheduledText; }
    bool scheduledBusy() const { return m_scheduledBusy; }

    /// "로그아웃": to the sign-in screen once the sign-out ran.
    Q_INVOKABLE void logout();
    /// The banner's and the item's "삭제 취소".
    Q_INVOKABLE void cancelDeletion();
    Q_INVOKABLE void openDeleteDialog();
    /// The first dialog's "취소"; not while the deletion is being sent.
    Q_INVOKABLE void closeDeleteDialog();
    /// The first dialog's "삭제".
    Q_INVOKABLE void submitDeletion();
    /// The second dialog's "삭제 취소".
    Q_INVOKABLE void cancelScheduledDeletion();
    /// The second dialog's "로그아웃", which leaves the account for good.
    Q_INVOKABLE void logoutScheduled();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> runLogout(QPointer<SettingsAccountFlows> self);
    static QCoro::Task<void> runCancel(QPointer<SettingsAccountFlows> self);
    static QCoro::Task<void> runSubmit(QPointer<SettingsAccountFlows> self);
    static QCoro::Task<void> runScheduledCancel(QPointer<SettingsAccountFlows> self);
    static QCoro::Task<void> runScheduledLogout(QPointer<SettingsAccountFlows> self);

    const SettingsScreenParts &m_parts;
    bool m_deleteDialogOpen = false;
    QString m_deleteText;
    bool m_deleteSubmitting = false;
    bool m_scheduledDialogOpen = false;
    QString m_scheduledText;
    bool m_scheduledBusy = false;
};

} // namespace tavoni
