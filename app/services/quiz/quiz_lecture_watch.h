#pragma once

#include "platform/async/serial_chain.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace tavoni {

namespace db {
class ChangeWatcher;
}

/// Follows one lecture's rows of one quiz collection, made by the quiz copy's `watch…` operations: the current list
/// once, then each list whose rows differ from the last one told. Every committed change of the collection (of any
/// lecture) makes it read the lecture's rows again, one read after another. Deleting it stops the calls.
class QuizLectureWatch : public QObject
{
public:
    /// Reads the lecture's rows: their signature, and what tells the list those rows convert to.
    using Poll = std::function<std::pair<QByteArray, std::function<void()>>()>;
    using OnError = std::function<void(const QString &message)>;

    /// `changes` is the collection's change signal; with none (the database is closed) nothing is ever told.
    QuizLectureWatch(db::ChangeWatcher *changes, Poll poll, OnError onError, QObject *parent);

private:
    enum class Step { read, settleThenRead };
    void schedule(Step step);
    void readNow();

    Poll m_poll;
    OnError m_onError;
    async::SerialChain m_chain;
    bool m_told = false;
    QByteArray m_lastSignature;
};

} // namespace tavoni
