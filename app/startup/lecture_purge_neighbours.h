#pragma once

#include "app/services/library/lecture_data_purge.h"

namespace tavoni {

namespace state {
class Container;
}

/// What a lecture purge clears, as the run's container serves it; nothing while there is no container.
LecturePurgeNeighbours lecturePurgeNeighboursIn(state::Container *container);

} // namespace tavoni
