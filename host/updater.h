#pragma once

#include <QString>

#include <functional>

namespace tavoni::host {

/// The self-updating library the updater bridge drives. Its callbacks may come on threads of its own.
class Updater
{
public:
    virtual ~Updater() = default;
    /// False: the key is refused and the program runs without updater.
    virtual bool setPublicKey(const QString &base64Key) = 0;
    virtual void setFeed(const QString &url) = 0;
    virtual void setAppDetails(const QString &company, const QString &application, const QString &version) = 0;
    virtual void setBuild(const QString &build) = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    /// Asked before the library ends the program to install; true allows it.
    virtual void setCanShutdown(std::function<bool()> callback) = 0;
    /// The library's way of asking the program to end.
    virtual void setShutdownRequest(std::function<void()> callback) = 0;
    virtual void init() = 0;
    virtual void checkWithUiAndInstall() = 0;
    virtual void checkWithUi() = 0;
    virtual void checkSilently() = 0;
    virtual void cleanup() = 0;
};

/// Where the package manager updates the program: every key is refused, so no updater runs.
class NullUpdater final : public Updater
{
public:
    bool setPublicKey(const QString &) override { return false; }
    void setFeed(const QString &) override { }
    void setAppDetails(const QString &, const QString &, const QString &) override { }
    void setBuild(const QString &) override { }
    void setAutomaticChecks(bool) override { }
    void setCanShutdown(std::function<bool()>) override { }
    void setShutdownRequest(std::function<void()>) override { }
    void init() override { }
    void checkWithUiAndInstall() override { }
    void checkWithUi() override { }
    void checkSilently() override { }
    void cleanup() override { }
};

} // namespace tavoni::host
