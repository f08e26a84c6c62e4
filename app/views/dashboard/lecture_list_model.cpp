#include "app/views/dashboard/lecture_list_model.h"

#include "app/core/formatters.h"
#include "app/models/lecture_status_copy.h"
#include "app/services/library/lecture_repository.h"
#include "platform/async/guard.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[Dashboard] ");

QString statusLabel(const Lecture &lecture)
{
    // An upload counts its chunks; every later step reports the server's own progress.
    const double progress = lecture.status == QLatin1String("uploading") ? lecture.progress : lecture.processProgress;
    return LectureStatusCopy::forStatus(lecture.status, progress, lecture.isBook()).label;
}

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

QObject *LectureListModel::repository() const
{
    return m_repository.data();
}

void LectureListModel::setRepository(QObject *repository)
{
    async::guard(logTag, [&] {
        auto *typed = qobject_cast<LectureRepository *>(repository);
        if (typed == m_repository)
            return;
        delete m_watchContext.data();
        m_repository = typed;
        Q_EMIT repositoryChanged();
        if (!typed) {
            beginResetModel();
            m_lectures.clear();
            endResetModel();
            Q_EMIT countChanged();
            return;
        }
        m_watchContext = new QObject(this);
        // The watch answers once the writes committed before it have been announced, so the rows start complete.
        async::spawn(
            typed->watchLocalChanges(m_watchContext, async::guarded(logTag, this, &LectureListModel::reload)), logTag);
    });
}

void LectureListModel::reload()
{
    if (!m_repository)
        return;
    QList<Lecture> lectures = m_repository->readLocal();
    beginResetModel();
    m_lectures = std::move(lectures);
    endResetModel();
    Q_EMIT countChanged();
}

void LectureListModel::refresh()
{
    async::guard(logTag, [&] {
        if (!m_repository || m_refreshing)
            return;
        setRefreshing(true);
        QPointer<LectureListModel> self(this);
        auto run = [](QPointer<LectureListModel> self, QPointer<LectureRepository> repository) -> QCoro::Task<void> {
            bool fresh = false;
            QString failure;
            try {
                QCoro::Task<bool> ensure = repository->ensureFresh();
                fresh = co_await std::move(ensure);
            } catch (...) {
                // With nothing stored the refresh's own failure arrives here: the page says so instead of
                // staying empty without a word.
                failure = async::describeFailure(std::current_exception());
            }
            if (!failure.isEmpty())
                async::reportError(logTag, failure);
            if (!self)
                co_return;
            self->setRefreshError(fresh ? QString() : refreshFailedMessage);
            self->setRefreshing(false);
        };
        async::spawn(run(self, m_repository), logTag);
    });
}

void LectureListModel::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged();
}

void LectureListModel::setRefreshError(const QString &text)
{
    if (m_refreshError == text)
        return;
    m_refreshError = text;
    Q_EMIT refreshErrorChanged();
}

int LectureListModel::rowCount(const QModelIndex &parent) const
{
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
        parts.removeAll(QString());
        return parts.join(QStringLiteral(" · "));
    }
    default:
        return {};
    }
}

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
