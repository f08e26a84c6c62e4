#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// What a unified chat asks over: all lectures, or the lectures of one folder.
struct ChatScope
{
    enum class Kind { all, folder };

    Kind kind = Kind::all;
    /// Non-empty or none; always none for all lectures.
    std::optional<QString> folderId;
    /// Non-empty or none; always none for all lectures.
    std::optional<QString> folderName;

    static ChatScope all() { return ChatScope {}; }
    static ChatScope folder(std::optional<QString> id, std::optional<QString> name = std::nullopt)
    {
        return ChatScope { Kind::folder, std::move(id), std::move(name) };
    }

    /// None unless an object of kind "all" or "folder"; the folder fields are kept only when they are non-empty
    /// texts, and never for "all".
    static std::optional<ChatScope> fromJson(const QVariant &value);
    /// The stored form: "kind", "folder_id" (null for none) and "folder_name" only when known.
    QJsonObject toJson() const;
    /// The form a stream request carries: the folder name is the user's label, not the server's business.
    QJsonObject toRequestJson() const;

    bool operator==(const ChatScope &) const = default;
};

} // namespace tavoni
