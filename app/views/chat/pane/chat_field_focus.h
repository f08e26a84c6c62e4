#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavoni {

class NavigationNotifier;

/// When the chat pane's field takes the keyboard focus: when the user opened this chat, as soon as the pane shows.
/// A unified conversation's pane is made for each one the user opens, so it takes the focus once it shows; a
/// lecture's pane is made with the lecture, often on its reading side, so it takes the focus only for a standing
/// request of the navigation (the chat tab or pill, a conversation or a new chat of the drawer, a link to a chat).
/// A pane that is hidden, or on a pager page that is not shown, waits until it shows.
class ChatFieldFocus : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *pane READ pane WRITE setPane NOTIFY inputsChanged)
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY inputsChanged)
    Q_PROPERTY(bool unified READ unified WRITE setUnified NOTIFY inputsChanged)

public:
    explicit ChatFieldFocus(QObject *parent = nullptr);

    QQuickItem *pane() const { return m_pane; }
    void setPane(QQuickItem *pane);
    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool unified() const { return m_unified; }
    void setUnified(bool unified);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    /// The pane puts the focus into its field now.
    void focusField();

private:
    bool shown() const;
    void consider();
    void watchPane();

    QPointer<QQuickItem> m_pane;
    QPointer<NavigationNotifier> m_navigation;
    QMetaObject::Connection m_visibleWatch;
    QMetaObject::Connection m_enabledWatch;
    QString m_lectureId;
    bool m_unified = false;
    bool m_complete = false;
    // A unified pane's one focus, taken at its first showing.
    bool m_unifiedPending = true;
};

} // namespace tavoni
