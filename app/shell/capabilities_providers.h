#pragma once

#include "app/services/api/account_records.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace tavoni {

/// The backend's feature switches, asked once per instance. Until its first success the instance goes when
/// nobody watches it, so the next watcher asks again; after it, the instance stays for the run until it is
/// invalidated (the dashboard's refresh).
class CapabilitiesNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
    /// The failure's text after a failed request; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    explicit CapabilitiesNotifier(state::Ref ref);

    bool loading() const { return !m_value && !m_failure; }
    bool hasValue() const { return m_value.has_value(); }
    QString error() const { return m_error; }
    const std::optional<Capabilities> &value() const { return m_value; }
    std::exception_ptr failure() const { return m_failure; }

Q_SIGNALS:
    void stateChanged();

private:
    static QCoro::Task<void> fetch(QPointer<CapabilitiesNotifier> self);

    state::Ref m_ref;
    std::optional<Capabilities> m_value;
    std::exception_ptr m_failure;
    QString m_error;
};

/// One switch of the capabilities: on exactly when its key holds the JSON boolean true. Loading, a failure, a
/// missing key, the text "true" or a number all read as off.
class CapabilityFlagNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    CapabilityFlagNotifier(state::Ref ref, CapabilitiesNotifier *capabilities, QString key);

    bool enabled() const { return m_enabled; }

Q_SIGNALS:
    void enabledChanged();

private:
    void update();

    state::Ref m_ref;
    QPointer<CapabilitiesNotifier> m_capabilities;
    QString m_key;
    bool m_enabled = false;
};

/// Disposed when unwatched until its first success, then kept.
extern const state::Provider<CapabilitiesNotifier> capabilitiesProvider;
/// "youtube_ingest"; disposed when unwatched.
extern const state::Provider<CapabilityFlagNotifier> youtubeIngestEnabledProvider;
/// "pdf_ingest"; disposed when unwatched.
extern const state::Provider<CapabilityFlagNotifier> pdfIngestEnabledProvider;

} // namespace tavoni
