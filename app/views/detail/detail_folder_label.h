#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class FolderListNotifier;

/// The wide header's folder chip text: the name of the lecture's folder in the run's folder list, else the default
/// folder's, else "강의함". Follows the list as it loads and changes.
class DetailFolderLabel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The lecture's folder id; none for a lecture in no folder.
    Q_PROPERTY(QVariant folderId READ folderId WRITE setFolderId NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit DetailFolderLabel(QObject *parent = nullptr);

    QVariant folderId() const { return m_folderId; }
    void setFolderId(const QVariant &folderId);
    QString text() const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void textChanged();

private:
    QVariant m_folderId;
    state::Listener<FolderListNotifier> m_folders;
};

} // namespace tavoni
