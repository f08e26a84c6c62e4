#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// An announcement the backend holds for the user, shown once as a dialog on the dashboard.
struct AppNotice
{
    qint64 id = 0;
    /// Never empty.
    QString title;
    /// Never empty; shown as plain text.
    QString body;

    /// A notice from one element of the server's list: an object with an integer "id" and non-empty texts
    /// "title" and "body"; none for anything else.
    static std::optional<AppNotice> tryParse(const QVariant &value);

    friend bool operator==(const AppNotice &, const AppNotice &) = default;
};

} // namespace tavoni
