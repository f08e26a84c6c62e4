/*
 * Turns change signals into a serial queue of reads. Each read polls the rows' signature and
 * passes the list on when it differs from the last one told. Reads run one at a time on the chain,
 * so the remembered signature belongs to the read before.
 */
#include "app/services/quiz/quiz_lecture_watch.h"

#include "app/data/local_database.h"
#include "platform/async/guard.h"
#include "platform/db/change_watcher.h"

#include <QPointer>

namespace tavoni {

namespace {

const QString quizLectureWatchTag = QStringLiteral("[quiz] ");

} // namespace

QuizLectureWatch::QuizLectureWatch(db::ChangeWatcher *changes, Poll poll, OnError onError, QObject *parent)
    : QObject(parent)
    , m_poll(std::move(poll))
    , m_onError(std::move(onError))
{
    if (!changes)
        return;
    connect(changes, &db::ChangeWatcher::changed, this,
        async::guarded(quizLectureWatchTag, [this] { schedule(Step::read); }));
    schedule(Step::read);
    // Writes committed before the watch began may still have their change signals queued; one more read after they
    // settled keeps the first list from being a stale one.
    schedule(Step::settleThenRead);
}

void QuizLectureWatch::schedule(Step step)
{
    // A queued step can run after the watch is gone, hence the weak pointer, tested again after
    // the wait.
    QPointer<QuizLectureWatch> self(this);
    m_chain.enqueue(
        [self, step]() -> QCoro::Task<void> {
            if (self && step == Step::settleThenRead) {
                QCoro::Task<void> settled = LocalDatabase::settleWritesBeforeWatch();
                co_await std::move(settled);
            }
            if (self)
                self->readNow();
        },
        quizLectureWatchTag);
}

void QuizLectureWatch::readNow()
{
    std::pair<QByteArray, std::function<void()>> read;
    try {
        read = m_poll();
    } catch (const std::exception &failure) {
        // The last signature stays, so the next change reads afresh.
        if (m_onError)
            m_onError(QString::fromUtf8(failure.what()));
        return;
    }
    // The flag lets the first list through even when its signature equals the initial empty one.
    if (m_told && read.first == m_lastSignature)
        return;
    m_told = true;
    m_lastSignature = read.first;
    read.second();
}

} // namespace tavoni
