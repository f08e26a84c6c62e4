#pragma once

#include "app/shell/snack_bar_host.h"

#include <QString>

#include <ostream>

namespace tavoni::test {

/// One snack bar as it showed, comparable and printable so a test can expect a whole list of them.
struct Bar
{
    SnackBarHost::Kind kind;
    QString message;
    QString actionLabel;

    friend bool operator==(const Bar &, const Bar &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Bar &bar)
    {
        return out << (bar.kind == SnackBarHost::Kind::Success ? "green " : "red ") << bar.message.toStdString() << " ["
                   << bar.actionLabel.toStdString() << "]";
    }
};

inline Bar green(const char *message)
{
    return { SnackBarHost::Kind::Success, QString::fromUtf8(message), {} };
}

inline Bar red(const char *message, const char *action = "")
{
    return { SnackBarHost::Kind::Error, QString::fromUtf8(message), QString::fromUtf8(action) };
}

} // namespace tavoni::test
