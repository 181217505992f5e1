/*
 * Keeps one module-wide controller view maker in an atomic, null until set; a later store replaces
 * it.
 */
#include "framework/vst3/ControllerView.h"

#include <atomic>

namespace Kolvarden::Vst {

namespace {
std::atomic<ControllerViewMaker> gMaker { nullptr };
}

void setControllerViewMaker(ControllerViewMaker maker)
{
    gMaker.store(maker);
}

ControllerViewMaker controllerViewMaker()
{
    return gMaker.load();
}

} // namespace Kolvarden::Vst
