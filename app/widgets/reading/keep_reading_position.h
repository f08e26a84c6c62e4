#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace tavoni {

/// Keeps the message being read where it is in a list that runs from the bottom up (a ListView with
/// `verticalLayoutDirection: ListView.BottomToTop`, newest message at the bottom) while content nearer the bottom
/// grows, such as an answer streaming in. Within `slack` of the newest end the list follows the new content.
///
/// Such a ListView shows row 0 at the bottom, so the list's model gives the newest message as row 0: the list's own
/// order is the order the messages are shown in from the bottom up, and the ListView follows rows by their model
/// index when rows move or are inserted.
///
/// After every frame's layout it remembers the row at the bottom edge of the view; when a later layout moved that
/// row while the reader was more than `slack` away from the newest end, it scrolls the list by the same amount.
class KeepReadingPosition : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The ListView kept; null does nothing.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
    /// How close to the newest end, in logical pixels, the list follows new content instead.
    Q_PROPERTY(double slack READ slack WRITE setSlack NOTIFY slackChanged)

public:
    explicit KeepReadingPosition(QObject *parent = nullptr);

    QQuickItem *list() const { return m_list; }
    void setList(QQuickItem *list);
    double slack() const { return m_slack; }
    void setSlack(double slack);

Q_SIGNALS:
    void listChanged();
    void slackChanged();

private:
    void followWindow();
    void afterLayout();
    void remember();
    void forget();
    void rowMoved();
    bool runsUp() const;
    bool isShownRow(const QQuickItem *item) const;
    double contentY() const;

    QPointer<QQuickItem> m_list;
    QPointer<QQuickWindow> m_window;
    double m_slack = 48;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_rowMoves;

    /// The row at the bottom edge after the last layout, and its top then (content coordinates).
    QPointer<QQuickItem> m_row;
    double m_rowTop = 0;
    /// The list's position at its newest end, as of the last layout.
    double m_newestY = 0;
    /// Whether a layout has moved the row since, and where the list stood when it started to.
    bool m_rowMoved = false;
    double m_yBeforeMove = 0;
};

} // namespace tavoni
