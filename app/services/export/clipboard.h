#pragma once

#include "platform/state/service.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The system clipboard as the app writes and reads it.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    /// Replaces the clipboard's text; a failure arrives as the task's exception, for the caller to report.
    virtual QCoro::Task<> setText(QString text) = 0;
    /// The clipboard's text, empty when it holds none; a failure arrives as the task's exception.
    virtual QCoro::Task<QString> text() = 0;
};

/// The clipboard of the running desktop session.
class QtClipboard final : public Clipboard
{
public:
    /// Throws MessageError when the process has no graphical application to own a clipboard.
    QCoro::Task<> setText(QString text) override;
    /// Throws MessageError when the process has no graphical application to own a clipboard.
    QCoro::Task<QString> text() override;
};

/// The run's clipboard: the desktop's unless a test swaps it.
extern const state::ServiceProvider<Clipboard> clipboardProvider;

} // namespace tavoni
