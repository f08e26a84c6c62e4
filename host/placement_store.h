#pragma once

#include <QByteArray>
#include <QString>

namespace tavoni::host {

/// Where the window placement record lives between runs.
class PlacementStore
{
public:
    virtual ~PlacementStore() = default;
    /// The stored bytes, empty when there are none.
    virtual QByteArray load() const = 0;
    /// Stores the bytes; failures are ignored (the window simply starts at the default next time).
    virtual void save(const QByteArray &record) = 0;
};

/// The record under "WindowPlacement" in the user's Tavoni settings file (Tavoni/Tavoni.conf in the config
/// folder), or in the file given.
class SettingsPlacementStore : public PlacementStore
{
public:
    SettingsPlacementStore();
    explicit SettingsPlacementStore(QString filePath);

    QByteArray load() const override;
    void save(const QByteArray &record) override;

    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

} // namespace tavoni::host
