#pragma once

#include "app/models/lecture.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class FilteredLecturesNotifier;

/// The dashboard's cards as rows: title, status label and length. It follows the dashboard list
/// (`ProviderHandle { provider: "filteredLectures" }.notifier`), which never waits for the network.
class LectureListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// The dashboard list; no rows while unset.
    Q_PROPERTY(QObject *lectures READ lectures WRITE setLectures NOTIFY lecturesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// No list has come yet.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    /// Set when the list could not be brought up to date; the rows are the last ones it had.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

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

    QObject *lectures() const;
    void setLectures(QObject *lectures);
    int count() const { return int(m_lectures.size()); }
    bool loading() const;
    QString error() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void lecturesChanged();
    void countChanged();
    void stateChanged();

private:
    void reload();

    QPointer<FilteredLecturesNotifier> m_source;
    QMetaObject::Connection m_sourceChanges;
    QList<Lecture> m_lectures;
};

} // namespace tavoni
