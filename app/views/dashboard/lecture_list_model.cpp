/*
 * Presents the dashboard's lectures as a flat list model for QML. The model keeps its own copy of
 * the lectures and replaces it in a full reset whenever the source notifier reports a change or
 * another source is set. Loading and error state are not copied but read from the source on
 * demand, so `reload` signals them along with the rows.
 */
#include "app/views/dashboard/lecture_list_model.h"

#include "app/core/formatters.h"
#include "app/models/lecture_status_copy.h"
#include "app/providers/filtered_lectures_provider.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[Dashboard] ");

QString statusLabel(const Lecture &lecture)
{
    // An upload counts its chunks; every later step reports the server's own progress.
    const double progress = lecture.status == QLatin1String("uploading") ? lecture.progress : lecture.processProgress;
    return LectureStatusCopy::forStatus(lecture.status, progress, lecture.isBook()).label;
}

// A book of 12 pages reads "12쪽". A book whose page count is unknown gives an empty string, which
// the detail text then leaves out.
QString lengthText(const Lecture &lecture)
{
    // A book has pages, not a running time.
    if (lecture.isBook())
        return lecture.pageCount ? QStringLiteral("%1쪽").arg(*lecture.pageCount) : QString();
    return formatters::duration(lecture.durationSeconds);
}

} // namespace

LectureListModel::LectureListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QObject *LectureListModel::lectures() const
{
    return m_source.data();
}

void LectureListModel::setLectures(QObject *lectures)
{
    auto *typed = qobject_cast<FilteredLecturesNotifier *>(lectures);
    // An object of another type has become null by now, so it compares equal to an unset source
    // and otherwise clears the current one.
    if (typed == m_source)
        return;
    // Drops the old connection first; otherwise the replaced notifier would still cause reloads.
    QObject::disconnect(m_sourceChanges);
    m_source = typed;
    if (typed)
        m_sourceChanges = connect(typed, &FilteredLecturesNotifier::lecturesChanged, this,
            async::guarded(logTag, this, &LectureListModel::reload));
    Q_EMIT lecturesChanged();
    // Fills the rows at once, since the new source may already have a list and need not signal
    // again. With a null source this empties the model.
    reload();
}

bool LectureListModel::loading() const
{
    return m_source && m_source->loading();
}

QString LectureListModel::error() const
{
    // The failure itself is no text for a student; the page says plainly that the list is not current.
    return m_source && !m_source->error().isEmpty() ? refreshFailedMessage : QString();
}

// The new list is fetched before the reset begins, so between `beginResetModel` and
// `endResetModel` only the swap happens. Count and state are signalled on each reload, even when
// their values are the same.
void LectureListModel::reload()
{
    QList<Lecture> lectures = m_source ? m_source->lectures() : QList<Lecture>();
    beginResetModel();
    m_lectures = std::move(lectures);
    endResetModel();
    Q_EMIT countChanged();
    Q_EMIT stateChanged();
}

int LectureListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index; a row itself has no children.
    return parent.isValid() ? 0 : int(m_lectures.size());
}

QVariant LectureListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lectures.size())
        return {};
    const Lecture &lecture = m_lectures.at(index.row());
    switch (role) {
    case LectureIdRole:
        return lecture.id;
    case TitleRole:
        return lecture.title;
    case StatusLabelRole:
        return statusLabel(lecture);
    case LengthTextRole:
        return lengthText(lecture);
    case DetailTextRole: {
        QStringList parts { statusLabel(lecture), lengthText(lecture) };
        // Empty parts go before joining, so a missing length leaves just the status label without
        // a dangling separator.
        parts.removeAll(QString());
        return parts.join(QStringLiteral(" · "));
    }
    default:
        return {};
    }
}

// QML delegates reach the roles through these names, so renaming one here breaks the bindings that
// use it.
QHash<int, QByteArray> LectureListModel::roleNames() const
{
    return {
        { LectureIdRole, "lectureId" },
        { TitleRole, "title" },
        { StatusLabelRole, "statusLabel" },
        { LengthTextRole, "lengthText" },
        { DetailTextRole, "detailText" },
    };
}

} // namespace tavoni
