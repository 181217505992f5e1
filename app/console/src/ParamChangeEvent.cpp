// Out-of-line destructor: the event's vtable lives here.
#include "app/console/ParamChangeEvent.h"

namespace qb::app {

ParamChangeEvent::~ParamChangeEvent() = default;

} // namespace qb::app
