/*
 * Keeps one pending notice as a compact JSON object under a single preference key and checks each
 * field when reading it back. `queue` writes and then signals; `peek` reads without removing, so
 * the same notice is answered again until `reset` removes the key.
 */
#include "app/services/upload/upload_folder_notice.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace tavoni {

const QString UploadFolderNotice::preferenceKey = QStringLiteral("upload_folder_notice_v2");
const QString UploadFolderNotice::text = QStringLiteral("고른 폴더가 없어져 「강의함」에 넣었어요.");

UploadFolderNotice::UploadFolderNotice(prefs::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

void UploadFolderNotice::queue(std::optional<QString> owner)
{
    QJsonObject stored { { QStringLiteral("text"), text } };
    // Without an owner the key is left out altogether, and `peek` then answers a notice whose
    // `owner` is none.
    if (owner)
        stored.insert(QStringLiteral("owner"), *owner);
    // A failed write still holds the value for this run, and the notice must not stop the upload that queued it.
    m_preferences.setString(preferenceKey, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    Q_EMIT arrived();
}

std::optional<PendingUploadNotice> UploadFolderNotice::peek() const
{
    const std::optional<QString> stored = m_preferences.getString(preferenceKey);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue noticeText = document.object().value(QStringLiteral("text"));
    if (!noticeText.isString() || noticeText.toString().isEmpty())
        return std::nullopt;
    // A missing, empty or non-text owner does not discard the notice, unlike a bad text above; it
    // only leaves the notice without an account.
    const QJsonValue owner = document.object().value(QStringLiteral("owner"));
    PendingUploadNotice notice { noticeText.toString(), std::nullopt };
    if (owner.isString() && !owner.toString().isEmpty())
        notice.owner = owner.toString();
    return notice;
}

void UploadFolderNotice::reset()
{
    m_preferences.remove(preferenceKey);
}

const state::Provider<UploadFolderNotice> uploadFolderNoticeProvider { QStringLiteral("uploadFolderNotice"),
    state::Lifetime::KeepAlive, [](state::Ref &) -> UploadFolderNotice * {
        // This builder cannot make a notice because it has no preference store to give it, so an
        // installed one has to take its place before the provider is read.
        throw std::logic_error("the upload folder notice is not installed in this container");
    } };

} // namespace tavoni
