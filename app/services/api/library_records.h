#pragma once

#include "app/models/notes/core_box.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// One of the account's folders as the server lists it.
struct FolderRecord
{
    QString id;
    QString name;
    /// Carried for the server; no screen reads it.
    std::optional<QString> categoryId;
    /// Stored, never used to order the list: the server's list order is kept instead. 0 when absent; any number cut
    /// toward zero.
    qint64 sortOrder = 0;
    /// The account's default folder, which screens label "강의함" and never offer to rename. True only for the JSON
    /// true.
    bool isDefault = false;
    /// The server's last change time exactly as written, when it is a text; it goes back as the base of a rename.
    std::optional<QString> updatedAt;

    /// Reads one server object; throws ApiValidationException when "id" or "name" is not a text or "category_id"
    /// is neither a text nor null.
    static FolderRecord fromJson(const QVariant &json);

    friend bool operator==(const FolderRecord &, const FolderRecord &) = default;
};

/// The notes of a lecture as they were before the user first edited them.
struct NoteOriginal
{
    /// The readable key-point boxes; unreadable ones are dropped and counted under the note's id.
    QList<CoreBox> boxes;
    QString detailedMd;
    /// False when the server keeps no original (the notes were never edited); the texts are then empty.
    bool exists = false;
    QString summaryMd;
};

/// Where a lecture's audio can be fetched for a while, or why not.
struct AudioUrl
{
    /// The file extension of the audio ("m4a" unless the server names another); none without a link.
    std::optional<QString> ext;
    /// Without a link: whether asking again later may give one (no answer, a time-out, a server fault) or not
    /// (signed out, refused, no audio).
    bool retryable = false;
    /// A signed link; none when the server gave none or the request failed.
    std::optional<QString> url;
};

} // namespace tavoni
