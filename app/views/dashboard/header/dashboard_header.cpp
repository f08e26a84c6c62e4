/*
 * Derives what the dashboard header shows: its title, the width of the search field and the
 * entries of the sort menu. The free functions hold the rules, and `DashboardHeaderRules` feeds
 * them the view, the folder list and the width, and signals when results may have changed. View
 * and folder changes both end in `updateTitle`, which compares before it signals.
 */
#include "app/views/dashboard/header/dashboard_header.h"

#include "app/providers/folder_list_provider.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString dashboardHeaderTag = QStringLiteral("[DashboardHeaderRules] ");

} // namespace

// The fixed views are tested before the folder ids, so a folder whose id was "trash" or "all"
// could not supply the title.
QString dashboardHeaderTitle(const QString &view, const QList<Folder> &folders)
{
    if (view == QLatin1String("trash"))
        return QStringLiteral("휴지통");
    if (view != QLatin1String("all")) {
        for (const Folder &folder : folders) {
            if (folder.id == view)
                return folder.name;
        }
    }
    return QStringLiteral("전체 강의");
}

double searchFieldWidth(std::optional<double> availableWidth)
{
    // A width of 300 gives 90 and is raised to 120, 600 gives 180, and 1000 gives 300 and is cut
    // to 220. An unknown width therefore ends at 220.
    return std::clamp(0.3 * availableWidth.value_or(1000.0), 120.0, 220.0);
}

QString lectureSortLabel(LectureSort sort)
{
    switch (sort) {
    case LectureSort::newest:
        return QStringLiteral("최신순");
    case LectureSort::oldest:
        return QStringLiteral("오래된 순");
    case LectureSort::title:
        return QStringLiteral("이름순");
    case LectureSort::lastOpened:
        return QStringLiteral("최근에 연 순");
    }
    // Reached only for a value outside the listed orders. The switch has no default, so compilers
    // can warn when an order is added without a label.
    return QString();
}

QList<LectureSortEntry> DashboardHeaderRules::sortEntries()
{
    QList<LectureSortEntry> entries;
    for (LectureSort sort : { LectureSort::newest, LectureSort::oldest, LectureSort::title, LectureSort::lastOpened })
        entries.append({ lectureSortName(sort), lectureSortLabel(sort) });
    return entries;
}

// The title starts as the one for no view and no folders, so it is valid before QML sets anything
// and `updateTitle` signals only a real difference.
DashboardHeaderRules::DashboardHeaderRules(QObject *parent)
    : QObject(parent)
    , m_title(dashboardHeaderTitle(QString(), {}))
{
    m_sortEntries.setRows(sortEntries());
}

bool DashboardHeaderRules::inTrash() const
{
    return m_view == QLatin1String("trash");
}

void DashboardHeaderRules::setView(const QString &view)
{
    async::guard(dashboardHeaderTag, [&] {
        if (view == m_view)
            return;
        m_view = view;
        // This also notifies `inTrash`, which is read from `m_view`. Handlers running now still
        // see the old title, because it is updated afterwards.
        Q_EMIT viewChanged();
        updateTitle();
    });
}

QObject *DashboardHeaderRules::folders() const
{
    return m_folders;
}

void DashboardHeaderRules::setFolders(QObject *folders)
{
    async::guard(dashboardHeaderTag, [&] {
        // An object of another type casts to null and is treated like an unset list.
        auto *list = qobject_cast<FolderListNotifier *>(folders);
        if (list == m_folders)
            return;
        // Without this the previous list would keep triggering title updates after it was
        // replaced.
        disconnect(m_folderChanges);
        m_folders = list;
        if (list)
            m_folderChanges = connect(list, &FolderListNotifier::stateChanged, this,
                async::guarded(dashboardHeaderTag, this, &DashboardHeaderRules::updateTitle));
        Q_EMIT foldersChanged();
        updateTitle();
    });
}

void DashboardHeaderRules::setAvailableWidth(const QVariant &width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    Q_EMIT availableWidthChanged();
}

double DashboardHeaderRules::searchWidth() const
{
    // An undefined width does not convert to a number, so it is passed on as no width instead of
    // as 0.
    bool isNumber = false;
    const double width = m_availableWidth.toDouble(&isNumber);
    return searchFieldWidth(isNumber ? std::optional<double>(width) : std::nullopt);
}

void DashboardHeaderRules::updateTitle()
{
    const QString title = dashboardHeaderTitle(m_view, m_folders ? m_folders->folders() : QList<Folder>());
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

} // namespace tavoni
