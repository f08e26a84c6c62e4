#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}
class LectureListNotifier;

/// The review prompt a finished lecture may earn: asked once per screen, a few seconds after the lecture shows, and
/// never once the app has left the foreground, while the screen is not in front or under the first-launch intro.
class DetailReviewPrompt : public QObject
{
    Q_OBJECT

public:
    /// What the prompt needs of its screen.
    struct Host
    {
        /// The screen's page is the current route.
        std::function<bool()> inFront;
        std::function<LectureListNotifier *()> list;
    };

    explicit DetailReviewPrompt(Host host, QObject *parent = nullptr);
    ~DetailReviewPrompt() override;

    void start(state::Container &run, const QString &lectureId);
    /// The lecture shows finished: the prompt is asked once, a while later.
    void schedule();

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    bool canAsk() const;
    void askIfEarned();

    Host m_host;
    QPointer<state::Container> m_run;
    QString m_lectureId;
    bool m_scheduled = false;
    bool m_backgrounded = false;
    std::optional<quint64> m_timer;
};

} // namespace tavoni
