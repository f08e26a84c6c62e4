#pragma once

#include "app/models/lecture.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class LectureRepository;

/// The lectures stored on this device as rows for the dashboard: title, status label and length. It follows every
/// change of the stored lectures and asks the repository to refresh from the server when the page is shown; the
/// rows never wait for the network.
class LectureListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// The lecture repository (`ProviderHandle { provider: "lectureRepository" }.notifier`); no rows while unset.
    Q_PROPERTY(QObject *repository READ repository WRITE setRepository NOTIFY repositoryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// A refresh is running.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    /// Set when the last refresh failed; empty once one succeeds.
    Q_PROPERTY(QString refreshError READ refreshError NOTIFY refreshErrorChanged)

public:
    enum Role {
        LectureIdRole = Qt::UserRole + 1,
        TitleRole,
        StatusLabelRole,
        LengthTextRole,
        /// The status label and the length, joined by a middle dot where both are present.
        DetailTextRole,
    };

    static inline const QString refreshFailedMessage = QStringLiteral("강의 목록을 새로 불러오지 못했어요.");

    explicit LectureListModel(QObject *parent = nullptr);

    QObject *repository() const;
    void setRepository(QObject *repository);
    int count() const { return int(m_lectures.size()); }
    bool refreshing() const { return m_refreshing; }
    QString refreshError() const { return m_refreshError; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Brings the stored lectures up to date when they are due (the page calls it when shown).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void repositoryChanged();
    void countChanged();
    void refreshingChanged();
    void refreshErrorChanged();

private:
    void reload();
    void setRefreshing(bool refreshing);
    void setRefreshError(const QString &text);

    QPointer<LectureRepository> m_repository;
    /// Ends the watch of a repository this model no longer shows.
    QPointer<QObject> m_watchContext;
    QList<Lecture> m_lectures;
    bool m_refreshing = false;
    QString m_refreshError;
};

} // namespace tavoni
