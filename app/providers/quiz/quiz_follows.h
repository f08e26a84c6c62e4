#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace tavoni {

class QuizNotifier;

/// The following of lectures by the quiz screens and the publishing of what their streams and loads deliver: a
/// lecture is subscribed to its sets, notes and self-check attempts while screens follow it, and each delivery is
/// published as the lecture's part of the state, with the sets still being generated after the stored ones.
class QuizFollows
{
public:
    /// Load failures, per lecture.
    static inline const QString loadErrorText = QStringLiteral("퀴즈 목록을 불러오지 못했어요.");

    explicit QuizFollows(QuizNotifier &notifier)
        : m_n(notifier)
    {
    }

    std::function<void()> follow(const QString &lectureId);
    /// Subscribes the lecture again, its old subscriptions ended; nothing unless it is followed and the build open.
    void subscribe(const QString &lectureId);
    /// Publishes the lecture's sets, notes and attempts from the caches (else from the state), with its pending
    /// generations after its sets; `clearLoadError` also drops its load error.
    void publish(const QString &lectureId, bool clearLoadError);
    void setLoadError(const QString &lectureId);
    QCoro::Task<void> loadSessions(QString lectureId);

private:
    void stop(const QString &lectureId);
    QCoro::Task<void> runLoad(QString lectureId);

    QuizNotifier &m_n;
};

} // namespace tavoni
