#pragma once

#include "app/providers/navigation_state.h"
#include "app/views/detail/layout/detail_layout.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}
class DetailPaneNotifier;
class NavigationNotifier;
struct DetailPaneState;

/// The wide layout's side pane and the past chats over the study side: the pane folded or open by the user (a study
/// side asked for while it is folded opens it), its tab bar, and the list of the lecture's past chats, made the first
/// time it opens and kept from then on.
class DetailSidePane : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lecture screen's controller")
    /// The user has not folded the pane away.
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool pastChatsOpen READ pastChatsOpen NOTIFY pastChatsChanged)
    /// The past chats' list is made the first time it opens and kept from then on.
    Q_PROPERTY(bool chatPanelBuilt READ chatPanelBuilt NOTIFY pastChatsChanged)

public:
    /// What the pane needs of its screen.
    struct Host
    {
        std::function<NavigationNotifier *()> navigation;
        /// The navigation state of the screen's lecture.
        std::function<LectureViewState()> view;
        std::function<std::optional<DetailShape>()> shape;
        /// The screen's page is the current route and nothing lies over it.
        std::function<bool()> inFront;
        std::function<void()> pauseAudio;
        /// Runs after the current frame, and not at all once the screen is gone.
        std::function<void(std::function<void()>)> afterFrame;
        /// The wide split reports the pane fully open or not.
        std::function<void(bool)> fullyOpen;
    };

    explicit DetailSidePane(Host host, QObject *parent = nullptr);
    ~DetailSidePane() override;

    void start(state::Container &run, const QString &lectureId);
    /// Binds again to the pane's notifier, which the run may have made anew.
    void reconnect();
    /// The pane's width and folding; none before the screen started.
    const DetailPaneState *state() const;
    bool open() const;
    bool pastChatsOpen() const { return m_pastChatsOpen; }
    bool chatPanelBuilt() const { return m_chatPanelBuilt; }
    /// A study side asked for while the pane is folded (a chat link, a chat chosen elsewhere) opens the pane once
    /// the frame is drawn.
    void openForStudy(DetailShape shape);

    /// Opens or closes the past chats; opening selects the chat first and reloads the lecture's chats.
    Q_INVOKABLE void toggleChatPanel();
    Q_INVOKABLE void closePastChats();
    /// The pane's tab bar.
    Q_INVOKABLE void chatTabChosen();
    Q_INVOKABLE void quizTabChosen();
    /// Folding while the study side shows goes back to the reading side first.
    Q_INVOKABLE void setCollapsed(bool collapsed);
    /// Ctrl+\: folds or opens the pane on a wide screen in front; answers whether it was taken.
    Q_INVOKABLE bool shortcut();
    Q_INVOKABLE void setFullyOpen(bool fullyOpen);

Q_SIGNALS:
    /// The pane's width or folding changed.
    void changed();
    void pastChatsChanged();

private:
    static inline const QString kTag = QStringLiteral("[Detail] ");

    void selectStudySub(StudySubTab sub);

    Host m_host;
    QPointer<state::Container> m_run;
    QString m_lectureId;
    state::Listener<DetailPaneNotifier> m_pane;
    QMetaObject::Connection m_paneChanged;
    bool m_reopenScheduled = false;
    bool m_pastChatsOpen = false;
    bool m_chatPanelBuilt = false;
};

} // namespace tavoni
