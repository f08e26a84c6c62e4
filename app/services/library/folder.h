#pragma once

#include "app/data/folder_entity.h"
#include "app/services/api/library_records.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace tavoni {

/// One of the account's folders as the app uses it. The server owns the list; the device keeps a copy.
struct Folder : FolderRecord
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isDefault MEMBER isDefault CONSTANT)

public:
    static Folder fromEntity(const FolderEntity &row);
    /// A new row (no database id) holding this folder.
    FolderEntity toEntity() const;

    friend bool operator==(const Folder &, const Folder &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::Folder)
