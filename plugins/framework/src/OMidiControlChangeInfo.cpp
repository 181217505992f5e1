/*
 * Keeps the values of controllers 0 to 127 as a history of complete states, so a value can be
 * asked for at a sample offset or at the block end. Unknown controllers read as 0 and their
 * changes are dropped.
 */
#include "framework/OMidiControlChangeInfo.h"

namespace {

const WQZ_MidiControlChange_Data kNoControllers = {};

bool isController(int32_t c)
{
    return c >= 0 && c <= 127;
}

} // namespace

OMidiControlChangeInfo::OMidiControlChangeInfo()
    : history_(kNoControllers)
{
}

void OMidiControlChangeInfo::beginBlock()
{
    history_.beginBlock();
}

void OMidiControlChangeInfo::endBlock()
{
    history_.endBlock();
}

int32_t OMidiControlChangeInfo::getValueAt(int32_t controller, int32_t sampleOffset) const
{
    return isController(controller) ? history_.getAtPtr(sampleOffset)->value[controller] : 0;
}

int32_t OMidiControlChangeInfo::getValueAtEnd(int32_t controller) const
{
    return isController(controller) ? history_.blockEndPtr()->value[controller] : 0;
}

void OMidiControlChangeInfo::controlChange(
    int32_t /*status*/, int32_t controller, int32_t value, int32_t sampleOffset)
{
    if (!isController(controller))
        return;
    // Each entry carries all controllers, so the change starts from a copy of the latest state;
    // otherwise the others would fall back to 0.
    WQZ_MidiControlChange_Data state = *history_.latestPtr();
    state.value[controller] = uint8_t(value & 0x7F);
    history_.push(&state, sampleOffset);
}
