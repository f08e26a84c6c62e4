#pragma once

namespace tavoni {

/// Keeps the computer awake while a recording runs. Called on the recording worker.
class PowerPort
{
public:
    virtual ~PowerPort() = default;
    virtual void keepAwake(bool on) = 0;
};

/// Tells the updater that a recording is running, so it neither checks nor restarts the program meanwhile.
/// Called on the recording worker.
class UpdaterBusy
{
public:
    virtual ~UpdaterBusy() = default;
    virtual void setBusy(bool busy) = 0;
};

/// For a program without power requests or updater: does nothing.
class NoPowerPort final : public PowerPort
{
public:
    void keepAwake(bool) override { }
};

class NoUpdaterBusy final : public UpdaterBusy
{
public:
    void setBusy(bool) override { }
};

} // namespace tavoni
