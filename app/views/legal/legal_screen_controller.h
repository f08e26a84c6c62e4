#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}

struct LegalDocument;

namespace legal_screen_state {
Q_NAMESPACE
QML_NAMED_ELEMENT(LegalScreenState)
/// What the legal screen's body shows.
enum class LegalScreenState {
    loading,
    failed, // neither the web site nor the packed copy gave a text; "다시 시도" loads again
    ready,
    Loading = loading,
    Failed = failed,
    Ready = ready
};
Q_ENUM_NS(LegalScreenState)
} // namespace legal_screen_state

using legal_screen_state::LegalScreenState;

/// The header title of a legal document: its name, or "법적 고지" for the others.
QString legalScreenTitle(const QString &type);

/// The legal screen's state: loads the document of its type when it starts and again on retry; a load that ends
/// after a newer one started is dropped.
class LegalScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The page of "/legal/:type"; its path parameter sets `type`.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    /// The document type.
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString title READ title NOTIFY typeChanged)
    /// A `LegalScreenState`.
    Q_PROPERTY(int state READ stateValue NOTIFY documentChanged)
    /// The document's Markdown.
    Q_PROPERTY(QString text READ text NOTIFY documentChanged)
    /// The copy packed with the app is shown: the note says so.
    Q_PROPERTY(bool packed READ packed NOTIFY documentChanged)

public:
    using Loader = std::function<QCoro::Task<LegalDocument>(QString type)>;

    explicit LegalScreenController(QObject *parent = nullptr);

    /// Loads through `loader` from now on; the screen takes the run's legal documents when it completes.
    void setLoader(Loader loader);

    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    QString type() const { return m_type; }
    void setType(const QString &type);
    QString title() const { return legalScreenTitle(m_type); }
    LegalScreenState state() const { return m_state; }
    int stateValue() const { return int(m_state); }
    QString text() const { return m_text; }
    bool packed() const { return m_packed; }

    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void retry();

Q_SIGNALS:
    void routeChanged();
    void typeChanged();
    void documentChanged();

private:
    void load();
    static QCoro::Task<void> follow(
        QPointer<LegalScreenController> self, int generation, QCoro::Task<LegalDocument> loading);

    Loader m_loader;
    QPointer<router::RoutePage> m_route;
    QString m_type;
    int m_generation = 0;
    LegalScreenState m_state = LegalScreenState::loading;
    QString m_text;
    bool m_packed = false;
};

} // namespace tavoni
