#pragma once

#include "platform/state/container.h"
#include "platform/state/subscription.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

Q_MOC_INCLUDE("app/widgets/scroll/scroll_anchor_registry.h")

namespace tavoni {

class ReadingTabList;
class ScrollAnchorRegistry;

/// What the reading tabs' controllers share: the lecture the tab shows, whether it is a video lecture, the tab's own
/// item, the list the tab hands in once it is made, and the run serving the tab, found when QML completes the
/// controller. A tab listens to what it shows of its lecture in `listenLecture` and connects to it in `connectAll`;
/// another lecture runs the first again, and a provider that comes back as a new instance the second. A tab names it
/// `tavoni::ReadingTabController` as its base: QML's type registration finds a base class by its qualified name only.
class ReadingTabController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// A video lecture: play and pause go to its video, and the editor is told.
    Q_PROPERTY(bool youtube READ youtube WRITE setYoutube NOTIFY youtubeChanged)
    Q_PROPERTY(QQuickItem *tab READ tab WRITE setTab NOTIFY tabChanged)
    /// The tab's list view; null while the body shows something else, and always on a tab without a list.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
    /// Null on a tab without a list.
    Q_PROPERTY(tavoni::ScrollAnchorRegistry *anchorRegistry READ anchorRegistry CONSTANT)

public:
    ~ReadingTabController() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool youtube() const { return m_youtube; }
    void setYoutube(bool youtube);
    QQuickItem *tab() const { return m_tab; }
    void setTab(QQuickItem *tab);
    QQuickItem *list() const;
    void setList(QQuickItem *list);
    ScrollAnchorRegistry *anchorRegistry() const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void youtubeChanged();
    void tabChanged();
    void listChanged();

protected:
    /// Whether the tab moves a list of its own (its follow, its jumps, its glide back to the top).
    enum class ListUse { none, own };

    explicit ReadingTabController(ListUse use, QObject *parent);

    /// Null until a run serves the tab, and again once that run is gone.
    state::Container *run() const { return m_run; }
    /// Null on a tab without a list.
    ReadingTabList *readingList() const { return m_list; }

    /// A run serves the tab, and the list (if any) is attached to it: makes what lives as long as the run, then
    /// listens to the lecture.
    virtual void attach(state::Container &run) = 0;
    /// Listens to what the tab shows of its lecture, or to nothing without a run or a lecture; then connects.
    virtual void listenLecture() = 0;
    /// Connects to what the tab listens to now, dropping the connections made before, and rebuilds.
    virtual void connectAll() = 0;
    /// Another lecture is about to be listened to: forgets what counted only for the last one.
    virtual void lectureReplaced() { }
    /// The tab's item is another one; `tabChanged` follows.
    virtual void tabReplaced() { }

    /// What a listener runs when its provider was invalidated: it comes back as a new instance, connected anew.
    std::function<void()> reconnecting();
    /// Listens to `family` for the tab's lecture in its run; only while `run()` is not null.
    template<class N, class K> state::Listener<N> lectureListener(const state::Family<N, K> &family)
    {
        return m_run->listen(family, m_lectureId, reconnecting());
    }
    /// Keeps `connection` until `dropConnections`.
    void keep(QMetaObject::Connection connection) { m_connections.push_back(std::move(connection)); }
    void dropConnections();

    QString m_lectureId;
    bool m_youtube = false;
    QPointer<QQuickItem> m_tab;
    QPointer<state::Container> m_run;

private:
    ReadingTabList *m_list = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace tavoni
