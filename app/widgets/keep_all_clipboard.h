#pragma once

#include "platform/state/provider.h"

#include <QClipboard>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// Rewrites the text in `mode` without joiners when this app put it there (`ownedByApp`) and it holds any; text
/// of other applications is never touched. The rewrite holds none, so a watcher calling this again stops there.
void stripOwnedJoiners(QClipboard &clipboard, QClipboard::Mode mode, bool ownedByApp);

/// What leaves the app through the clipboard or the primary selection carries no word joiners: they only keep
/// Korean words on one line here and would break searching and pasting elsewhere. Once made, it also strips
/// whatever the text views put there themselves (a mouse selection fills the primary selection on X11).
class KeepAllClipboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// Not default-constructible, so QML takes the one instance from `create` instead of making its own.
    explicit KeepAllClipboard(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static KeepAllClipboard *create(QQmlEngine *engine, QJSEngine *);

    /// Puts `text` without joiners on the clipboard.
    Q_INVOKABLE void copy(const QString &text) const;
    /// Makes `text` without joiners the primary selection, where the desktop has one; nothing elsewhere.
    Q_INVOKABLE void select(const QString &text) const;
};

/// The run's clipboard keeper.
extern const state::Provider<KeepAllClipboard> keepAllClipboardProvider;

} // namespace tavoni
