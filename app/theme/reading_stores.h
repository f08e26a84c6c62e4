#pragma once

#include "app/theme/reading_scale.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// The reading scale in effect for one run (one provider container): p100 until something is selected. Reading
/// text follows it directly, with or without a notifier; the notifier keeps it and the preference store in step.
class ReadingScaleStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The member's name, "p80" … "p120".
    Q_PROPERTY(QString name READ name NOTIFY changed)
    /// The factor reading roles that follow the scale are multiplied by.
    Q_PROPERTY(double factor READ factor NOTIFY changed)
    /// "기본" or the percentage.
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit ReadingScaleStore(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static ReadingScaleStore *create(QQmlEngine *engine, QJSEngine *);

    ReadingScale current() const { return m_current; }
    /// Makes `scale` current (listeners hear of a change only) and returns it.
    ReadingScale select(ReadingScale scale);

    QString name() const { return readingScaleName(m_current); }
    double factor() const { return readingScaleFactor(m_current); }
    QString label() const { return readingScaleLabel(m_current); }

Q_SIGNALS:
    void changed();

private:
    ReadingScale m_current = ReadingScale::p100;
};

/// The reading width mode in effect for one run (one provider container): readable until something is selected.
class ReadingWidthStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// "readable" or "wide".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)

public:
    explicit ReadingWidthStore(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static ReadingWidthStore *create(QQmlEngine *engine, QJSEngine *);

    ReadingWidthMode current() const { return m_current; }
    /// Makes `mode` current (listeners hear of a change only) and returns it.
    ReadingWidthMode select(ReadingWidthMode mode);

    QString mode() const { return readingWidthModeName(m_current); }
    bool wide() const { return m_current == ReadingWidthMode::wide; }

Q_SIGNALS:
    void changed();

private:
    ReadingWidthMode m_current = ReadingWidthMode::readable;
};

/// The reading scale in effect in one run.
extern const state::Provider<ReadingScaleStore> readingScaleStoreProvider;

/// The reading width mode in effect in one run.
extern const state::Provider<ReadingWidthStore> readingWidthStoreProvider;

} // namespace tavoni
