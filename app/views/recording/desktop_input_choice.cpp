/*
 * Turns the host's recording sources into the entries of three selectors, and the user's picks
 * into one recording input. The constructor fills the entries once; after that a pick is stored
 * and announced with changed, and what the dialog shows is derived from the stored picks.
 * Applications and microphones are remembered by id, not by row, and the index methods search the
 * row again. answer wraps chosenInput as the value the dialog closes with.
 */
#include "app/views/recording/desktop_input_choice.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString desktopInputChoiceTag = QStringLiteral("[DesktopInputChoice] ");

const QString microphoneKind = QStringLiteral("microphone");
const QString applicationKind = QStringLiteral("application");
const QString systemKind = QStringLiteral("system");
const QString systemLabel = QStringLiteral("컴퓨터 전체 소리");

} // namespace

DesktopInputChoice::DesktopInputChoice(DesktopRecordingSources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    // kindTexts and m_kinds must grow in step, since a selector row is used as an index into
    // m_kinds. With no applications but with system audio, row 1 is the system kind, not the
    // application kind.
    QStringList kindTexts { QStringLiteral("마이크") };
    m_kinds = { microphoneKind };
    if (!m_sources.applications.isEmpty()) {
        kindTexts.append(QStringLiteral("선택한 앱 소리"));
        m_kinds.append(applicationKind);
    }
    if (m_sources.supportsSystemAudio) {
        kindTexts.append(systemLabel);
        m_kinds.append(systemKind);
    }
    m_kindEntries.setStringList(kindTexts);

    QStringList applications;
    for (const DesktopApplicationSource &application : m_sources.applications)
        applications.append(application.name);
    m_applicationEntries.setStringList(applications);

    // The extra first entry shifts the listed microphones by one: microphones[0] is row 1.
    QStringList microphones { QStringLiteral("시스템 기본 마이크") };
    for (const DesktopMicrophoneSource &microphone : m_sources.microphones)
        microphones.append(microphone.name);
    m_microphoneEntries.setStringList(microphones);
}

int DesktopInputChoice::applicationIndex() const
{
    if (!m_application)
        return -1;
    // Several windows of one process share its id; the first of them stands for the choice.
    for (int i = 0; i < m_sources.applications.size(); ++i) {
        if (m_sources.applications[i].id == *m_application)
            return i;
    }
    return -1;
}

int DesktopInputChoice::microphoneIndex() const
{
    if (!m_microphone)
        return 0;
    for (int i = 0; i < m_sources.microphones.size(); ++i) {
        if (m_sources.microphones[i].id == *m_microphone)
            return i + 1;
    }
    return 0;
}

void DesktopInputChoice::setIncludeMicrophone(bool include)
{
    async::guard(desktopInputChoiceTag, [&] {
        if (include == m_includeMicrophone)
            return;
        m_includeMicrophone = include;
        Q_EMIT changed();
    });
}

void DesktopInputChoice::chooseKind(int index)
{
    async::guard(desktopInputChoiceTag, [&] {
        // Choosing the current kind again also ends here, without a changed signal.
        if (index < 0 || index >= m_kinds.size() || m_kinds[index] == m_kind)
            return;
        m_kind = m_kinds[index];
        Q_EMIT changed();
    });
}

void DesktopInputChoice::chooseApplication(int index)
{
    async::guard(desktopInputChoiceTag, [&] {
        if (index < 0 || index >= m_sources.applications.size())
            return;
        // Rows with the same id are one choice: if rows 1 and 3 share an id, picking row 3 makes
        // applicationIndex answer 1.
        m_application = m_sources.applications[index].id;
        Q_EMIT changed();
    });
}

void DesktopInputChoice::chooseMicrophone(int index)
{
    async::guard(desktopInputChoiceTag, [&] {
        // The upper bound is inclusive, unlike in chooseApplication, because of the extra first
        // entry. With 2 microphones, rows 0 to 2 are valid and row 2 is microphones[1].
        if (index < 0 || index > m_sources.microphones.size())
            return;
        // The first entry is the system's default microphone, which the recorder is asked for by naming none.
        m_microphone = index == 0 ? std::nullopt : std::optional(m_sources.microphones[index - 1].id);
        Q_EMIT changed();
    });
}

std::optional<DesktopRecordingInput> DesktopInputChoice::chosenInput() const
{
    if (!canChoose())
        return std::nullopt;
    DesktopRecordingInput input;
    input.kind = m_kind;
    // Both choices go along whatever the kind; the start call sends only what the kind needs.
    input.processId = m_application;
    input.microphoneId = m_microphone;
    // The mixing flag survives a change of kind, so it is masked here when the microphone is
    // itself the source.
    input.includeMicrophone = m_kind != microphoneKind && m_includeMicrophone;
    // applicationIndex can't be -1 here: canChoose required a stored id, ids come only from
    // m_sources, and that list doesn't change after construction.
    if (m_kind == applicationKind)
        input.label = m_sources.applications[applicationIndex()].name;
    else if (m_kind == systemKind)
        input.label = systemLabel;
    else
        input.label = QStringLiteral("마이크");
    return input;
}

QVariant DesktopInputChoice::answer() const
{
    return async::guard(desktopInputChoiceTag, [&] {
        const std::optional<DesktopRecordingInput> input = chosenInput();
        // An invalid QVariant fails the type check in showDesktopInputDialog and so counts as no
        // choice.
        return input ? QVariant::fromValue(*input) : QVariant();
    });
}

} // namespace tavoni
