#pragma once
// The parameter changes the extension hands a hosted effect's processor, and receives from it:
// one queue of points per parameter, kept sorted by sample offset. Queues stay allocated when
// the changes are cleared, so a steady round of edits allocates nothing. Not thread-safe: the
// hosted effect's handler serialises all use with its lock.

#include <vector>

#include "extension/base/RefCounted.h"
#include "sdk/vst/IParameterChanges.h"

namespace qb::extension {

class ParameterValueQueue final : public RefCountedUnknown<Answers<Kolvarden::Vst::IParamValueQueue>> {
public:
    // One reference for the caller; id 0xFFFFFFFF for a queue made without one.
    explicit ParameterValueQueue(Kolvarden::Vst::ParamID id = 0xFFFFFFFFu);

    Kolvarden::Vst::ParamID getParameterId() override { return id_; }
    Kolvarden::int32 getPointCount() override { return Kolvarden::int32(points_.size()); }
    // kResultFalse, nothing written, for an index outside the points.
    Kolvarden::tresult getPoint(
        Kolvarden::int32 index, Kolvarden::int32& sampleOffset, Kolvarden::Vst::ParamValue& value) override;
    // A point at an offset already present replaces that point's value; kResultOk.
    Kolvarden::tresult addPoint(
        Kolvarden::int32 sampleOffset, Kolvarden::Vst::ParamValue value, Kolvarden::int32& index) override;

    // Takes a new id and drops the points.
    void reuse(Kolvarden::Vst::ParamID id);

private:
    ~ParameterValueQueue() = default;
    struct Point {
        Kolvarden::Vst::ParamValue value;
        Kolvarden::int32 sampleOffset;
    };
    Kolvarden::Vst::ParamID id_;
    std::vector<Point> points_;
};

class ParameterChanges final : public RefCountedUnknown<Answers<Kolvarden::Vst::IParameterChanges>> {
public:
    // One reference for the caller; no queues yet.
    ParameterChanges() = default;

    Kolvarden::int32 getParameterCount() override { return used_; }
    // No reference added; null outside the queues in use.
    Kolvarden::Vst::IParamValueQueue* getParameterData(Kolvarden::int32 index) override;
    // The queue of id (found, or a spare one reused, or a new one); null when none can be made.
    Kolvarden::Vst::IParamValueQueue* addParameterData(
        const Kolvarden::Vst::ParamID& id, Kolvarden::int32& index) override;

    // Empties the changes; the queues are kept for reuse.
    void clear() { used_ = 0; }

private:
    ~ParameterChanges();
    std::vector<ParameterValueQueue*> queues_; // one reference each
    Kolvarden::int32 used_ = 0;
};

} // namespace qb::extension
