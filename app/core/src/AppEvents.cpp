// Out-of-line destructors: the event classes' vtables live here.
#include "app/core/FxEvent.h"
#include "app/core/StatusObserverEvent.h"

namespace qb::app {

StatusObserverEvent::~StatusObserverEvent() = default;
FxEvent::~FxEvent() = default;

} // namespace qb::app
