#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// One file the user picked.
struct PickedFile
{
    /// The file's name as the dialog shows it.
    QString name;
    /// Where it is on this computer; empty when the pick has no local path (a remote location).
    QString path;

    bool operator==(const PickedFile &) const = default;
};

/// The system's file-open dialog of one screen, so that a flow picks files the same over the desktop's dialog and
/// over a script in tests.
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    /// Asks for one existing file whose extension (without the dot, lower case) is one of `extensions`; none when
    /// cancelled or when the screen is gone.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QString title, QStringList extensions) = 0;
};

} // namespace tavoni
