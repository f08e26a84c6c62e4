#pragma once

#include "app/data/folder_entity.h"
#include "app/services/api/library_records.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tavoni {

/// One of the account's folders as the app uses it. The server owns the list; the device keeps a copy.
struct Folder
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isDefault MEMBER isDefault CONSTANT)

public:
    QString id;
    QString name;
    /// Carried for the server; no screen reads it.
    std::optional<QString> categoryId;
    /// Stored, never used to order the list: the server's list order is kept instead.
    qint64 sortOrder = 0;
    /// The account's default folder, which screens label "강의함" and never offer to rename.
    bool isDefault = false;
    /// The server's last change time exactly as written; it goes back as the base of a rename.
    std::optional<QString> updatedAt;

    static Folder fromRecord(const FolderRecord &record);
    static Folder fromEntity(const FolderEntity &row);
    /// A new row (no database id) holding this folder.
    FolderEntity toEntity() const;

    friend bool operator==(const Folder &, const Folder &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::Folder)
