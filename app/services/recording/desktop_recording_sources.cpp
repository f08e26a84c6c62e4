#include "app/services/recording/desktop_recording_sources.h"

#include "app/core/format_error.h"
#include "app/core/list_parse.h"
#include "platform/channels/encodable_variant.h"

namespace tavoni {

namespace {

using channels::EncodableValue;

const QString kListShapeError = QStringLiteral("녹음 입력 목록 형식이 잘못됐습니다.");

/// The list under `key` as the shared list reader takes it. An item that has no counterpart (a map with keys that
/// are not text) becomes an invalid value, which its reader refuses: it is dropped like any other bad item.
QVariantList itemsAt(const EncodableValue &reply, QStringView key)
{
    const EncodableValue &value = reply[key];
    if (value.isNull())
        return {};
    const channels::EncodableList *list = value.getIf<channels::EncodableList>();
    if (!list)
        throw FormatError(kListShapeError);
    QVariantList items;
    for (const EncodableValue &item : *list) {
        try {
            items.append(channels::toVariant(item));
        } catch (const channels::VariantConversionError &) {
            items.append(QVariant());
        }
    }
    return items;
}

QString nonEmptyText(const QVariantMap &map, const QString &key, const QString &failure)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        throw FormatError(failure);
    return value.toString();
}

DesktopMicrophoneSource readMicrophone(const QVariant &item)
{
    const QString failure = QStringLiteral("마이크 정보 형식이 잘못됐습니다.");
    if (item.typeId() != QMetaType::QVariantMap)
        throw FormatError(failure);
    const QVariantMap map = item.toMap();
    return { nonEmptyText(map, QStringLiteral("id"), failure), nonEmptyText(map, QStringLiteral("name"), failure) };
}

DesktopApplicationSource readApplication(const QVariant &item)
{
    const QString failure = QStringLiteral("녹음 앱 정보 형식이 잘못됐습니다.");
    if (item.typeId() != QMetaType::QVariantMap)
        throw FormatError(failure);
    const QVariantMap map = item.toMap();
    // A process id is a whole number on the wire; a double there means the sender is not the recorder.
    const QVariant id = map.value(QStringLiteral("id"));
    if ((id.typeId() != QMetaType::Int && id.typeId() != QMetaType::LongLong) || id.toLongLong() <= 0)
        throw FormatError(failure);
    return { id.toLongLong(), nonEmptyText(map, QStringLiteral("name"), failure) };
}

} // namespace

DesktopRecordingSources DesktopRecordingSources::fromReply(const EncodableValue &reply, ListParseLedger &ledger)
{
    if (!reply.isNull() && !reply.isMap())
        throw FormatError(kListShapeError);
    // Both lists are checked for their shape before either is counted, so a refused answer leaves no counts.
    const QVariantList microphones = itemsAt(reply, u"microphones");
    const QVariantList applications = itemsAt(reply, u"applications");
    DesktopRecordingSources sources;
    sources.microphones = parseItems(ledger, microphones, readMicrophone, ListParseSite::desktopMicrophones).items;
    sources.applications = parseItems(ledger, applications, readApplication, ListParseSite::desktopApplications).items;
    const bool *system = reply[u"supportsSystemAudio"].getIf<bool>();
    sources.supportsSystemAudio = system && *system;
    return sources;
}

} // namespace tavoni
