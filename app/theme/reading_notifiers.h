#pragma once

#include "app/theme/reading_scale.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace state {
class Overrides;
}

class ReadingScaleStore;
class ReadingWidthStore;

/// The reading scale as the user chose it, remembered under "reading_scale". Mirrors its store: any selection in
/// the store becomes the state. The stored choice is restored when the notifier is made.
class ReadingScaleNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// The member's name, "p80" … "p120".
    Q_PROPERTY(QString scale READ scaleName NOTIFY stateChanged)
    Q_PROPERTY(double factor READ factor NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)

public:
    static inline const QString preferenceKey = QStringLiteral("reading_scale");

    /// `preferences` may be null: nothing is restored or remembered then.
    ReadingScaleNotifier(state::Ref ref, ReadingScaleStore &store, prefs::Preferences *preferences);

    ReadingScale state() const { return m_state; }
    QString scaleName() const { return readingScaleName(m_state); }
    double factor() const { return readingScaleFactor(m_state); }
    QString label() const { return readingScaleLabel(m_state); }

    /// The user's choice: takes effect at once and is remembered; a failed write keeps it for this run.
    void set(ReadingScale scale);
    /// `set` by member name; an unknown name changes nothing.
    Q_INVOKABLE void set(const QString &name);

Q_SIGNALS:
    void stateChanged();

private:
    void restore();
    void follow();

    state::Ref m_ref;
    ReadingScaleStore &m_store;
    prefs::Preferences *m_preferences;
    ReadingScale m_state;
    bool m_userHasChosen = false;
};

/// The reading width mode as the user chose it, remembered under "reading_width_mode". Mirrors its store.
class ReadingWidthNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// "readable" or "wide".
    Q_PROPERTY(QString mode READ modeName NOTIFY stateChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY stateChanged)

public:
    static inline const QString preferenceKey = QStringLiteral("reading_width_mode");

    /// `preferences` may be null: nothing is restored or remembered then.
    ReadingWidthNotifier(state::Ref ref, ReadingWidthStore &store, prefs::Preferences *preferences);

    ReadingWidthMode state() const { return m_state; }
    QString modeName() const { return readingWidthModeName(m_state); }
    bool wide() const { return m_state == ReadingWidthMode::wide; }

    /// The user's choice: takes effect at once and is remembered; a failed write keeps it for this run.
    void set(ReadingWidthMode mode);
    /// `set` by member name; an unknown name changes nothing.
    Q_INVOKABLE void set(const QString &name);
    /// Wide when the store is not wide, else readable; the store decides, not this state.
    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void stateChanged();

private:
    void restore();
    void follow();

    state::Ref m_ref;
    ReadingWidthStore &m_store;
    prefs::Preferences *m_preferences;
    ReadingWidthMode m_state;
    bool m_userHasChosen = false;
};

/// Kept for the whole run; without the start-up's preferences (see `withReadingPreferences`) nothing is stored.
extern const state::Provider<ReadingScaleNotifier> readingScaleProvider;
/// Kept for the whole run; without the start-up's preferences nothing is stored.
extern const state::Provider<ReadingWidthNotifier> readingWidthProvider;

/// Makes both reading notifiers of a container restore from and remember in `preferences`.
state::Overrides &withReadingPreferences(state::Overrides &overrides, prefs::Preferences &preferences);

} // namespace tavoni
