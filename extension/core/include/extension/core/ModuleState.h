#pragma once
// What the extension module keeps for the whole process: the one central object and the
// service it publishes to the plug-ins. Both are set and cleared by the central object's
// constructor and destructor, on the host's main thread; the getter reads them from there.

namespace Kolvarden {
class IOrvaneService;
}

namespace qb::extension {

class QB_ZRPX;

// The live central object, or null (no reference).
QB_ZRPX* centralObject();
// Its service to the plug-ins, or null (no reference).
Kolvarden::IOrvaneService* publishedService();

namespace detail {
void publish(QB_ZRPX* object, Kolvarden::IOrvaneService* service);
}

} // namespace qb::extension
