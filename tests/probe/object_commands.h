#pragma once

#include "tests/probe/probe_command.h"

#include <QStringList>

#include <optional>

class QObject;
class QQuickWindow;

namespace tavoni::probe {

/// The commands that reach the program's objects rather than its screen, for what has no text to tap: the start-up
/// benchmark's walk (by the object names and invokable methods its screens already have), the file dialogs the
/// desktop would draw, the window's place on the desktop and its picture. None, when `verb` is none of them.
std::optional<Command> objectCommand(const QString &verb, const QStringList &arguments);

/// Every object under `root`, by QObject children and by visual children.
QList<QObject *> objectsUnder(QObject *root);

} // namespace tavoni::probe
