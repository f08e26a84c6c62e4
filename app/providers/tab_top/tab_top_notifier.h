#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace tab_top_target {
Q_NAMESPACE
QML_NAMED_ELEMENT(TabTopTarget)
/// The reading tabs whose list can be sent back to the top; `none` for tabs without one (chat, quiz).
enum class TabTopTarget {
    none,
    glance,
    keyPoints,
    notes,
    script,
    // QML reads only keys that start upper-case.
    None = none,
    Glance = glance,
    KeyPoints = keyPoints,
    Notes = notes,
    Script = script
};
Q_ENUM_NS(TabTopTarget)
} // namespace tab_top_target

using tab_top_target::TabTopTarget;

/// One request to send a tab's list back to its top. The nonce grows with every request, so two requests for the
/// same tab are two different states.
struct TabTopRequest
{
    QString lectureId;
    int nonce = 0;
    TabTopTarget tab = TabTopTarget::none;

    friend bool operator==(const TabTopRequest &, const TabTopRequest &) = default;
};

/// The last request of the run to send a tab's list back to its top; the tab bodies listen for it.
class TabTopNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(QString lectureId READ lectureId NOTIFY requested)
    Q_PROPERTY(int nonce READ nonce NOTIFY requested)
    Q_PROPERTY(tavoni::TabTopTarget tab READ tab NOTIFY requested)

public:
    explicit TabTopNotifier(QObject *parent = nullptr);

    const std::optional<TabTopRequest> &state() const { return m_state; }
    QString lectureId() const { return m_state ? m_state->lectureId : QString(); }
    int nonce() const { return m_state ? m_state->nonce : 0; }
    TabTopTarget tab() const { return m_state ? m_state->tab : TabTopTarget::none; }

    TabTopRequest request(const QString &lectureId, TabTopTarget tab);
    /// A second tap on the selected tab (`retap`) asks for its top; a first tap, or a tab without a list, asks
    /// nothing.
    Q_INVOKABLE void requestIfRetap(const QString &lectureId, tavoni::TabTopTarget target, bool retap);

Q_SIGNALS:
    void requested();

private:
    std::optional<TabTopRequest> m_state;
    int m_counter = 0;
};

/// The run's tab-top requests, kept for the whole run.
extern const state::Provider<TabTopNotifier> tabTopProvider;

/// `TabTopNotifier::requestIfRetap` of the run's notifier.
void requestTabTopIfRetap(TabTopNotifier &tabTop, const QString &lectureId, TabTopTarget target, bool retap);

} // namespace tavoni
