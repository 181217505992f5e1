/*
 * Writes a list of morph records into the model, skipping unknown addresses and stopping at the
 * end marker.
 */
#include "memapi/model/MorphingTable.h"

#include "memapi/model/ParamTable.h"

namespace qb::mem {

int writeMorphingTable(ParamMemoryModel& model, std::span<const MorphTableEntry> records)
{
    WriteMarks marks;
    int status = StatusOk;
    for (const MorphTableEntry& r : records) {
        if (r.address == kMorphTableEndAddress)
            break;
        const ParamDescriptor* d = paramDescriptor(r.address);
        if (!d)
            continue;
        if (d->alternate != kNoAlternate && paramDescriptor(d->alternate))
            d = paramDescriptor(d->alternate);
        status |= model.writeMorphTableValue(r.index, r.value, *d, r.channel, marks);
    }
    // The writes above gather their block bits in marks, not in the model, so they are merged once
    // here.
    model.addToNotifyMask(marks.blockBits);
    return status;
}

} // namespace qb::mem
