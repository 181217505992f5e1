// The device side of a MemAPI object as the object itself uses it: IModelService plus what
// only the owner calls. The owner creates it at initialize through a ModelServiceFactory
// (tests pass a fake) and ends it with destroy() at its final release.
#pragma once

#include "memapi/IQBMemAPI.h"

namespace qb::mem {

class ModelServiceInner : public IModelService {
public:
    // Non-forwarding QueryInterface: IUnknown and IModelService answer with this object
    // (one reference, counted on the owner); other IIDs give E_NOINTERFACE and a null out.
    virtual HRESULT innerQueryInterface(REFIID iid, void** out) = 0;
    // Waits for the command queue to drain, then writes a parameter change at once with a
    // blocking write. False when it was not written (no device path, port refused).
    // [client-thread, owner's lock held]
    virtual bool writeImmediate(const ParamCommandData& command) = 0;
    // True on a thread the service owns or is called back on (receive, command, output,
    // completion, driver callbacks): destroy() must not run there. [any-thread]
    virtual bool isOwnThread() const = 0;
    // The owner's final release: stops and joins the service's threads, detaches the
    // device, releases the driver and deletes the service. Never called on a thread for
    // which isOwnThread() is true. No callback reaches the owner afterwards.
    virtual void destroy() = 0;

protected:
    ~ModelServiceInner() override = default;
};

// Creates the service of a MemAPI object. `owner` outlives the service; the service's
// IUnknown (QueryInterface, AddRef, Release) forwards to it, and it may call owner's
// IQBMemAPI operations from its threads. Null when it cannot be created.
using ModelServiceFactory = ModelServiceInner* (*)(IQBMemAPI* owner);

} // namespace qb::mem
