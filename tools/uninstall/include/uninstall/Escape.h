// The uninstall's messages escape names with the one routine the suite has for it.
#pragma once

#include "text/Escape.h"

namespace qb::uninstall {

using qb::text::escapeControls;

} // namespace qb::uninstall
