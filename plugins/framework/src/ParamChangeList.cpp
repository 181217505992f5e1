/*
 * Stores parameter changes in the order they were added, for a reader that asks for the count and
 * then fetches entries by index, as OPluginCore does. Calls report 0 for success and 999 for a bad
 * index or a failed reservation; null output pointers are skipped.
 */
#include "framework/ParamChangeList.h"

#include <new>
#include <stdexcept>

int32_t ParamChangeList::getCount(int32_t* count) const
{
    if (count != nullptr)
        *count = static_cast<int32_t>(entries_.size());
    return 0;
}

int32_t ParamChangeList::getEntry(
    int32_t index, int32_t* sampleOffset, int32_t* parameterIndex, float* value) const
{
    if (index < 0 || size_t(index) >= entries_.size())
        return 999;
    const Entry& e = entries_[size_t(index)];
    if (sampleOffset != nullptr)
        *sampleOffset = e.sampleOffset;
    if (parameterIndex != nullptr)
        *parameterIndex = e.index;
    if (value != nullptr)
        *value = e.value;
    return 0;
}

int32_t ParamChangeList::addEntry(int32_t sampleOffset, int32_t parameterIndex, float value)
{
    entries_.push_back({ sampleOffset, parameterIndex, value });
    return 0;
}

int32_t ParamChangeList::clear()
{
    entries_.clear();
    return 0;
}

int32_t ParamChangeList::reserve(int32_t count)
{
    if (count < 0)
        return 999;
    // Exceptions become a status here; a failed reserve leaves the existing entries untouched.
    try {
        entries_.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return 999;
    } catch (const std::length_error&) {
        return 999;
    }
    return 0;
}
