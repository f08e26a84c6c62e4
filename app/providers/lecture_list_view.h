#pragma once

#include "platform/async/guard.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class AuthStateSource;

/// The sidebar's chosen view: "all", "recent", "trash" or a folder id. Memory only; back to "all" whenever the
/// signed-in user changes.
class SidebarViewNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(QString view READ view WRITE set NOTIFY viewChanged)
    /// The view is the account's default folder, which also shows the lectures filed in no folder.
    Q_PROPERTY(bool defaultFolder READ showsDefaultFolder NOTIFY viewChanged)

public:
    SidebarViewNotifier(state::Ref ref, AuthStateSource &auth);

    QString view() const { return m_view; }
    bool showsDefaultFolder() const { return m_defaultFolder; }
    /// Any view but the default folder.
    void set(const QString &view);
    void showFolder(const QString &folderId, bool defaultFolder);

Q_SIGNALS:
    void viewChanged();

private:
    void followUser();

    state::Ref m_ref;
    QPointer<AuthStateSource> m_auth;
    std::optional<QString> m_userId;
    QString m_view;
    bool m_defaultFolder = false;
};

/// The dashboard's search text, exactly as typed (the filter trims it). Memory only; emptied whenever the signed-in
/// user or the sidebar view changes.
class LectureSearchNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(QString text READ text WRITE set NOTIFY textChanged)

public:
    LectureSearchNotifier(state::Ref ref, AuthStateSource &auth, SidebarViewNotifier &sidebar);

    QString text() const { return m_text; }
    void set(const QString &text);
    Q_INVOKABLE void clear()
    {
        async::guard(QStringLiteral("[LectureListView] "), [&] { set(QString()); });
    }

Q_SIGNALS:
    void textChanged();

private:
    void followUser();

    state::Ref m_ref;
    QPointer<AuthStateSource> m_auth;
    std::optional<QString> m_userId;
    QString m_text;
};

/// Kept for the run; follows the sign-in state of `authProvider`.
extern const state::Provider<SidebarViewNotifier> sidebarViewProvider;
/// Kept for the run; follows the sign-in state and the sidebar view.
extern const state::Provider<LectureSearchNotifier> lectureSearchProvider;

} // namespace tavoni
