#pragma once

#include "app/views/detail/layout/detail_layout.h"
#include "app/views/detail/layout/lecture_tabs.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

class NavigationNotifier;

/// The phone layout's pager and its pills, kept in step with the navigation state both ways: a page chosen
/// elsewhere moves the pager (gliding unless motion is reduced), a swipe the user ends on a page chooses it. The
/// screen's own glides pass over pages on the way and choose nothing.
class DetailPager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lecture screen's controller")
    /// The navigation state's page, a `PhonePill`.
    Q_PROPERTY(int pill READ pillValue NOTIFY pillChanged)
    /// The page the pager starts on.
    Q_PROPERTY(int initialPage READ initialPage CONSTANT)
    /// Where the pager stands, in pages (written by the pager as it moves).
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)

public:
    /// What the pager needs of its screen.
    struct Host
    {
        std::function<NavigationNotifier *()> navigation;
        std::function<std::optional<DetailShape>()> shape;
        std::function<bool()> reducedMotion;
        std::function<void()> closePastChats;
        std::function<void()> pauseAudio;
        /// The pager moved under the video's slot.
        std::function<void()> moved;
    };

    explicit DetailPager(Host host, QObject *parent = nullptr);

    /// The lecture, the page the pager opens on and the navigation state's page, once the screen is made.
    void start(const QString &lectureId, PhonePill initial, PhonePill pill);

    PhonePill pill() const { return m_pill; }
    int pillValue() const { return int(m_pill); }
    int initialPage() const { return int(m_initial); }
    double position() const { return m_position; }
    void setPosition(double position);
    /// Where the pager stands, its first page while it is not laid out.
    double page() const { return m_position < 0 ? double(m_initial) : m_position; }

    /// The navigation state's page; true when it moved.
    bool follow(PhonePill pill);
    /// Moves the phone pager to `pill` unless it stands there already.
    void moveTo(PhonePill pill);
    /// The phone layout came back: the pager stands on the navigation state's page at once.
    void comeBack();

    /// The screen's part of a pill press (the pill bar already showed the page): the study pages pause the audio,
    /// and the quiz closes the past chats.
    Q_INVOKABLE void pillPressed(int pill);
    /// The pager settled on `page` by a swipe; ignored while the screen itself moves it.
    Q_INVOKABLE void reported(int page);
    /// A move the screen asked with `pageRequested(…, true)` has ended.
    Q_INVOKABLE void animationEnded();

Q_SIGNALS:
    void pillChanged();
    void positionChanged();
    /// The pager is to show `page`, gliding (350 ms) or at once.
    void pageRequested(int page, bool animated);

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    void apply(PhonePill pill);

    Host m_host;
    QString m_lectureId;
    PhonePill m_initial = PhonePill::glance;
    PhonePill m_pill = PhonePill::glance;
    double m_position = -1;
    int m_moves = 0;
};

} // namespace tavoni
