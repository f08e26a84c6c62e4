#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/services/upload/upload_folder_notice.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The root's invisible item that shows the folder notice as a success snack bar once its account is signed in and
/// the app is in the foreground, and forgets it once the user has seen it. A bar taken away by another message
/// keeps the notice for the next occasion. Mounted once under the root view; without size or children.
class UploadFolderNoticeHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    /// What the host listens to; every part must outlive the host or be a QObject that may go before it.
    struct Sources
    {
        UploadFolderNotice &notice;
        AuthStateSource &auth;
        AppLifecycleSource &lifecycle;
    };

    explicit UploadFolderNoticeHost(QQuickItem *parent = nullptr);

    /// Listens to `sources` from now on, and shows a stored notice at once when its account is ready.
    void attach(Sources sources);

    /// True while a notice is on its way to the screen or on it.
    bool isShowing() const { return m_showing; }

protected:
    /// A host made by QML attaches the run's sources: those of the container that serves its engine.
    void componentComplete() override;

private:
    /// The signed-in account while the app is in the foreground; none otherwise.
    std::optional<QString> readyOwner() const;
    void onAuthChanged();
    void showIfReady();
    static QCoro::Task<void> show(QPointer<UploadFolderNoticeHost> self);

    QPointer<UploadFolderNotice> m_notice;
    QPointer<AuthStateSource> m_auth;
    QPointer<AppLifecycleSource> m_lifecycle;
    /// The user id the authentication state was reduced to at its last change.
    std::optional<QString> m_signedIn;
    bool m_showing = false;
};

} // namespace tavoni
