#include "extension/core/ParameterChanges.h"

#include <new>

namespace qb::extension {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {
constexpr size_t kReservedPoints = 5;
}

ParameterValueQueue::ParameterValueQueue(ParamID id)
    : id_(id)
{
    points_.reserve(kReservedPoints);
}

tresult ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= int32(points_.size()))
        return kResultFalse;
    sampleOffset = points_[size_t(index)].sampleOffset;
    value = points_[size_t(index)].value;
    return kResultOk;
}

tresult ParameterValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    size_t at = 0;
    while (at < points_.size() && points_[at].sampleOffset < sampleOffset)
        ++at;
    if (at < points_.size() && points_[at].sampleOffset == sampleOffset)
        points_[at].value = value;
    else
        points_.insert(points_.begin() + ptrdiff_t(at), Point { value, sampleOffset });
    index = int32(at);
    return kResultOk;
}

void ParameterValueQueue::reuse(ParamID id)
{
    id_ = id;
    points_.clear();
}

ParameterChanges::~ParameterChanges()
{
    for (ParameterValueQueue* queue : queues_)
        queue->release();
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && index < used_ ? queues_[size_t(index)] : nullptr;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < used_; ++i)
        if (queues_[size_t(i)]->getParameterId() == id) {
            index = i;
            return queues_[size_t(i)];
        }
    if (used_ < int32(queues_.size())) {
        queues_[size_t(used_)]->reuse(id);
    } else {
        auto* queue = new (std::nothrow) ParameterValueQueue(id);
        if (!queue)
            return nullptr;
        queues_.push_back(queue);
    }
    index = used_;
    return queues_[size_t(used_++)];
}

} // namespace qb::extension
