#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/private/qinputmethod_p.h>
#include <QtGui/qpa/qplatforminputcontext.h>

namespace tavoni::test {

/// An input method as the desktop's are: a syllable in composition stays a preedit until something commits it,
/// which sends the focused field the committing event. It serves the application's input method while it lives.
class ComposingContext : public QPlatformInputContext
{
public:
    explicit ComposingContext(QQuickWindow *window)
        : m_window(window)
    {
        QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = this;
    }
    ~ComposingContext() override { QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = nullptr; }
    ComposingContext(const ComposingContext &) = delete;
    ComposingContext &operator=(const ComposingContext &) = delete;

    bool isValid() const override { return true; }

    /// Types `committed` as the input method commits it, then holds `syllable` in composition.
    void type(const QString &committed, const QString &syllable)
    {
        if (!committed.isEmpty()) {
            QInputMethodEvent event;
            event.setCommitString(committed);
            send(event);
        }
        compose(syllable);
    }
    void compose(const QString &syllable)
    {
        m_preedit = syllable;
        QInputMethodEvent event(syllable, {});
        send(event);
    }
    void commit() override
    {
        if (m_preedit.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(m_preedit);
        m_preedit.clear();
        send(event);
    }

private:
    void send(QInputMethodEvent &event)
    {
        if (QQuickItem *focused = m_window->activeFocusItem())
            QCoreApplication::sendEvent(focused, &event);
    }

    QQuickWindow *m_window;
    QString m_preedit;
};

} // namespace tavoni::test
