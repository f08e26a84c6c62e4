/*
 * Tests the links of a report one by one; a single link of another kind makes the answer false.
 */
#include "app/core/connectivity_result.h"

#include <algorithm>

namespace tavoni {

bool everyLinkIsNone(const ConnectivityResults &links)
{
    return std::all_of(
        links.begin(), links.end(), [](ConnectivityResult link) { return link == ConnectivityResult::none; });
}

} // namespace tavoni
