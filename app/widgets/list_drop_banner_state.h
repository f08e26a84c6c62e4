#pragma once

#include "app/core/list_parse_site.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace tavoni {

/// The notice over a list some of whose items could not be read: "폴더 1개·강의 2개를 불러오지 못했어요". Empty when
/// nothing was dropped.
QString listDropBannerMessage(const QList<std::pair<QString, int>> &droppedByLabel);

class ListParseLedger;

/// What a drop banner shows for its list sites and scope, kept current with the drop counts of its run's ledger.
class ListDropBannerState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The sites by their names ("lectures", "initialSyncLectures", …); unknown names count nothing.
    Q_PROPERTY(QStringList sites READ sites WRITE setSites NOTIFY sitesChanged)
    /// The scope of the counts (a lecture id, …); undefined or empty for the unscoped counts.
    Q_PROPERTY(QVariant scope READ scope WRITE setScope NOTIFY scopeChanged)
    /// Empty when nothing under the sites and scope was dropped.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    /// A banner QML makes follows the ledger of its run once complete.
    explicit ListDropBannerState(QObject *parent = nullptr);
    ListDropBannerState(ListParseLedger &ledger, QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    QStringList sites() const { return m_sites; }
    void setSites(const QStringList &sites);
    QVariant scope() const { return m_scope; }
    void setScope(const QVariant &scope);
    QString message() const { return m_message; }

Q_SIGNALS:
    void sitesChanged();
    void scopeChanged();
    void messageChanged();

private:
    void follow(ListParseLedger *ledger);
    void update();

    QPointer<ListParseLedger> m_ledger;
    QStringList m_sites;
    QVariant m_scope;
    QString m_message;
};

} // namespace tavoni
