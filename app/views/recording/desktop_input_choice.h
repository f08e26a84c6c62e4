#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "app/services/recording/desktop_recording_sources.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace tavoni {

/// What the input dialog holds while it is open, and everything it shows, worked out from that and the host's
/// lists: which kinds, applications and microphones it offers, which parts are visible, whether "선택" may be
/// pressed, and the input it answers. It always starts from the default microphone, whatever the screen holds.
///
/// Changing the kind forgets nothing: an application picked before, or a microphone picked while mixing was on, is
/// still there when the user comes back to it, and the microphone is sent even after mixing was switched off.
class DesktopInputChoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The input dialog is handed its choice together with the host's lists.")
    /// The kind selector's entries: "마이크", then "선택한 앱 소리" and "컴퓨터 전체 소리" where the host offers them.
    Q_PROPERTY(QAbstractItemModel *kindEntries READ kindEntries CONSTANT)
    /// One entry per listed application, in the host's order, showing its window title.
    Q_PROPERTY(QAbstractItemModel *applicationEntries READ applicationEntries CONSTANT)
    /// "시스템 기본 마이크" first, then one entry per listed microphone in the host's order.
    Q_PROPERTY(QAbstractItemModel *microphoneEntries READ microphoneEntries CONSTANT)
    /// "microphone", "application" or "system".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(int kindIndex READ kindIndex NOTIFY changed)
    /// The entry of the chosen application; -1 while none is chosen.
    Q_PROPERTY(int applicationIndex READ applicationIndex NOTIFY changed)
    /// The entry of the chosen microphone; 0, the default microphone, while none is chosen.
    Q_PROPERTY(int microphoneIndex READ microphoneIndex NOTIFY changed)
    Q_PROPERTY(bool includeMicrophone READ includeMicrophone WRITE setIncludeMicrophone NOTIFY changed)
    Q_PROPERTY(bool showsApplications READ showsApplications NOTIFY changed)
    /// The check box that mixes a microphone into application or system sound.
    Q_PROPERTY(bool showsIncludeMicrophone READ showsIncludeMicrophone NOTIFY changed)
    Q_PROPERTY(bool showsMicrophones READ showsMicrophones NOTIFY changed)
    /// The warning that everything the computer plays, notification sounds too, ends up in the recording.
    Q_PROPERTY(bool showsSystemNote READ showsSystemNote NOTIFY changed)
    /// "선택" may be pressed: anything but an application kind without an application.
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY changed)

public:
    explicit DesktopInputChoice(DesktopRecordingSources sources, QObject *parent = nullptr);

    QAbstractItemModel *kindEntries() { return &m_kindEntries; }
    QAbstractItemModel *applicationEntries() { return &m_applicationEntries; }
    QAbstractItemModel *microphoneEntries() { return &m_microphoneEntries; }
    QString kind() const { return m_kind; }
    int kindIndex() const { return int(m_kinds.indexOf(m_kind)); }
    int applicationIndex() const;
    int microphoneIndex() const;
    bool includeMicrophone() const { return m_includeMicrophone; }
    void setIncludeMicrophone(bool include);
    bool showsApplications() const { return m_kind == u"application"; }
    bool showsIncludeMicrophone() const { return m_kind != u"microphone"; }
    bool showsMicrophones() const { return m_kind == u"microphone" || m_includeMicrophone; }
    bool showsSystemNote() const { return m_kind == u"system"; }
    bool canChoose() const { return m_kind != u"application" || m_application.has_value(); }

    /// The entry at `index` of each selector; an index outside the entries changes nothing.
    Q_INVOKABLE void chooseKind(int index);
    Q_INVOKABLE void chooseApplication(int index);
    Q_INVOKABLE void chooseMicrophone(int index);

    /// What "선택" answers; none while it may not be pressed.
    std::optional<DesktopRecordingInput> chosenInput() const;
    /// The same for the dialog to close with: a DesktopRecordingInput, or an invalid value.
    Q_INVOKABLE QVariant answer() const;

Q_SIGNALS:
    void changed();

private:
    DesktopRecordingSources m_sources;
    /// The kinds offered, in the kind selector's order.
    QStringList m_kinds;
    QStringListModel m_kindEntries;
    QStringListModel m_applicationEntries;
    QStringListModel m_microphoneEntries;

    QString m_kind = QStringLiteral("microphone");
    std::optional<std::int64_t> m_application;
    std::optional<QString> m_microphone;
    bool m_includeMicrophone = false;
};

} // namespace tavoni
