#pragma once

#include "app/providers/lecture_sort.h"
#include "app/services/library/folder.h"
#include "app/widgets/value_list_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class FolderListNotifier;

/// Where the list is: "전체 강의" for all lectures, "휴지통" for the trash, else the name of the folder the view
/// names. A view without such a folder ("recent", a folder deleted meanwhile) reads as all lectures.
QString dashboardHeaderTitle(const QString &view, const QList<Folder> &folders);

/// The search field's width in logical pixels: 30 % of the header's width within 120..220. Without a known width
/// the header counts as 1000 px wide.
double searchFieldWidth(std::optional<double> availableWidth);

/// The label the sort menu gives `sort`: "최신순", "오래된 순", "이름순" or "최근에 연 순".
QString lectureSortLabel(LectureSort sort);

/// One order of the sort menu.
struct LectureSortEntry
{
    Q_GADGET
    QML_VALUE_TYPE(lectureSortEntry)
    /// The stored name of the order.
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    QString name;
    QString label;

    friend bool operator==(const LectureSortEntry &, const LectureSortEntry &) = default;
};

/// The header's title and search width for QML, following the sidebar view, the folder list and the width.
class DashboardHeaderRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// "all", "recent", "trash" or a folder id.
    Q_PROPERTY(QString view READ view WRITE setView NOTIFY viewChanged)
    /// The folder list's notifier (`ProviderHandle { provider: "folderList" }.notifier`); no folders while unset.
    Q_PROPERTY(QObject *folders READ folders WRITE setFolders NOTIFY foldersChanged)
    /// The header's width in logical pixels; undefined when the header does not know it.
    Q_PROPERTY(QVariant availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    /// The trash is shown, which has neither search nor sort.
    Q_PROPERTY(bool inTrash READ inTrash NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(double searchFieldWidth READ searchWidth NOTIFY availableWidthChanged)
    /// The sort menu's entries in order, one row each with its `lectureSortEntry` under the role `entry`.
    Q_PROPERTY(QAbstractItemModel *sortEntries READ sortEntriesModel CONSTANT)

public:
    explicit DashboardHeaderRules(QObject *parent = nullptr);

    QString view() const { return m_view; }
    void setView(const QString &view);
    bool inTrash() const;
    QObject *folders() const;
    void setFolders(QObject *folders);
    QVariant availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(const QVariant &width);
    QString title() const { return m_title; }
    double searchWidth() const;
    static QList<LectureSortEntry> sortEntries();
    QAbstractItemModel *sortEntriesModel() { return &m_sortEntries; }

Q_SIGNALS:
    void viewChanged();
    void foldersChanged();
    void availableWidthChanged();
    void titleChanged();

private:
    void updateTitle();

    QString m_view;
    QPointer<FolderListNotifier> m_folders;
    QMetaObject::Connection m_folderChanges;
    QVariant m_availableWidth;
    QString m_title;
    ValueListModel<LectureSortEntry> m_sortEntries { "entry" };
};

} // namespace tavoni
