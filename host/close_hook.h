#pragma once

namespace tavoni::host {

/// A party that may take over a close request of the main window (the recorder, the tray, the updater).
class CloseHook
{
public:
    virtual ~CloseHook() = default;
    /// Offered every close request, in the order the hooks were added. True consumes it: the window stays and
    /// later hooks are not asked.
    virtual bool onCloseRequested() = 0;
};

} // namespace tavoni::host
