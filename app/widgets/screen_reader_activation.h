#pragma once

#include <QAccessible>
#include <QObject>

namespace tavoni {

/// Tells text built once whether a screen reader is on, when one starts or stops while the app runs: joiners that
/// keep Korean words whole are read out or stumbled on, so such text is built again without them. There is one,
/// as there is one accessibility state for the process.
class ScreenReaderActivation : public QObject, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    /// The one observer; made on first use and gone with the application object.
    static ScreenReaderActivation &instance();

    /// Whether a screen reader is on now.
    static bool isActive() { return instance().m_active; }

    ~ScreenReaderActivation() override;

Q_SIGNALS:
    void activeChanged(bool active);

private:
    explicit ScreenReaderActivation(QObject *parent);
    void accessibilityActiveChanged(bool active) override;

    bool m_active;
};

} // namespace tavoni
