#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

namespace tavoni {

class FileSaver;

/// Offers `bytes` under `fileName` (made safe, with "." and `extension`) in the save dialog and writes them where
/// the user chose. False when the dialog was cancelled: nothing is written then. A failed write throws.
QCoro::Task<bool> saveExportFile(FileSaver &saver, QString fileName, QString extension, QByteArray bytes);

} // namespace tavoni
