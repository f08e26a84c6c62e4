#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// One message the player page posted: the JSON object it sent, or why it could not be read.
struct PlayerPageMessage
{
    QVariantMap content;
    /// Empty for a message that was read; otherwise what was wrong with it.
    QString decodeError;

    bool readable() const { return decodeError.isEmpty(); }
};

/// Reads the text the page posted: a JSON object, or a message that could not be read.
PlayerPageMessage decodePlayerPageMessage(const QString &text);

/// The web view a video player page runs in, as the player needs it: load a page, run a script in it, hear what
/// it posts, let it go. The real one is the web engine's view; tests hand a fake.
class PlayerWebView : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    /// Shows `html` as the page at `pageUrl`; `loaded` tells how it went.
    virtual void loadHtml(const QString &html, const QUrl &pageUrl) = 0;
    /// Runs `script` in the page shown; nothing when there is none.
    virtual void runScript(const QString &script) = 0;
    /// The view will not be used again: it stops loading and hears nothing more.
    virtual void dispose() = 0;

Q_SIGNALS:
    /// The page asked for with `loadHtml` finished loading, or failed to.
    void loaded(bool succeeded);
    /// The page posted a message, in the order it posted them.
    void messageArrived(const tavoni::PlayerPageMessage &message);
};

} // namespace tavoni
