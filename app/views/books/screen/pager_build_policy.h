#pragma once

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Which pages of a book's phone pager may build their content. A page builds once its pill has been current, or,
/// for any other pill, while the user swipes: not during a move the pager started itself and not right after the
/// list of pills changed. So a jump three pages away builds none of the pages passed on the way, and a swipe shows
/// the neighbour's content. Built pages stay built; the pager keeps track of that itself.
class PagerBuildPolicy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// Changes whenever `mayBuild` may answer differently.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool listChanged READ listChanged NOTIFY changed)
    /// A move the pager started is running.
    Q_PROPERTY(bool selfMoving READ selfMoving NOTIFY changed)

public:
    using QObject::QObject;

    int revision() const { return m_revision; }
    bool listChanged() const { return m_listChanged; }
    bool selfMoving() const { return m_selfMoves > 0; }

    Q_INVOKABLE bool mayBuild(int pill) const;
    /// Pill `pill` is the current one now.
    Q_INVOKABLE void markCurrent(int pill);
    Q_INVOKABLE void beginSelfMove();
    Q_INVOKABLE void endSelfMove();
    /// The pills changed: until `listSettled`, no page but a current one builds and no swipe is handed on.
    Q_INVOKABLE void markListChanged();
    Q_INVOKABLE void listSettled();
    /// The pager came to rest on the page of `pill` while `current` is the current pill: whether the user's swipe
    /// chose it, so that it goes to the pill handler.
    Q_INVOKABLE bool swipeChooses(int pill, int current) const;

Q_SIGNALS:
    void changed();

private:
    void bump();

    QSet<int> m_beenCurrent;
    int m_selfMoves = 0;
    bool m_listChanged = false;
    int m_revision = 0;
};

} // namespace tavoni
