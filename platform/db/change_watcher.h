#pragma once

#include <QObject>

namespace tavoni::db {

/// Tells that a committed write transaction changed rows of one collection. Emitted on a later turn of the event
/// loop, once per such transaction; never for a rolled-back or silent one. Carries no rows: listeners re-read.
class ChangeWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

} // namespace tavoni::db
