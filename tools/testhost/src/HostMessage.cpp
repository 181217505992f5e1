/*
 * Keeps typed attributes under ids and pairs such a list with an optional message id. The setters
 * check their input and end in one locked write that replaces what the id held. A getter answers
 * only if the stored type is exactly the one asked for, with no conversion between types. The
 * list's mutex covers each single call, not a sequence of calls.
 */
#include "testhost/HostMessage.h"

#include <cstring>

namespace qb::testhost {

using namespace Kolvarden;

// An id holds one value of one type at a time: setInt followed by setFloat on the same id leaves
// getInt answering kResultFalse.
tresult HostAttributeList::set(AttrID id, Value value)
{
    if (!id)
        return kInvalidArgument;
    std::lock_guard guard(mutex_);
    values_[id] = std::move(value);
    return kResultOk;
}

tresult HostAttributeList::setInt(AttrID id, int64 value)
{
    return set(id, value);
}
tresult HostAttributeList::setFloat(AttrID id, double value)
{
    return set(id, value);
}

tresult HostAttributeList::setString(AttrID id, const char16* string)
{
    if (!string)
        return kInvalidArgument;
    return set(id, std::u16string(string));
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null data is accepted with a size of zero and stores an empty blob.
    if (!data && sizeInBytes)
        return kInvalidArgument;
    auto* bytes = static_cast<const uint8*>(data);
    return set(id, std::vector<uint8>(bytes, bytes + sizeInBytes));
}

tresult HostAttributeList::getInt(AttrID id, int64& value)
{
    std::lock_guard guard(mutex_);
    // A null id becomes the end iterator, so it reads as a missing attribute.
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<int64>(it->second))
        return kResultFalse;
    value = std::get<int64>(it->second);
    return kResultOk;
}

tresult HostAttributeList::getFloat(AttrID id, double& value)
{
    std::lock_guard guard(mutex_);
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<double>(it->second))
        return kResultFalse;
    value = std::get<double>(it->second);
    return kResultOk;
}

tresult HostAttributeList::getString(AttrID id, char16* string, uint32 sizeInBytes)
{
    std::lock_guard guard(mutex_);
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<std::u16string>(it->second))
        return kResultFalse;
    // The size counts bytes: 10 bytes give 5 units, so at most 4 units of text and the terminator.
    // Longer text is cut and still answers kResultOk.
    uint32 units = sizeInBytes / sizeof(char16);
    if (!string || units == 0)
        return kInvalidArgument;
    const std::u16string& text = std::get<std::u16string>(it->second);
    size_t n = std::min<size_t>(text.size(), units - 1);
    std::memcpy(string, text.data(), n * sizeof(char16));
    string[n] = 0;
    return kResultOk;
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    std::lock_guard guard(mutex_);
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<std::vector<uint8>>(it->second))
        return kResultFalse;
    const auto& bytes = std::get<std::vector<uint8>>(it->second);
    // Points into the stored vector, so it holds only until this id is set again or the list goes
    // away.
    data = bytes.data();
    sizeInBytes = uint32(bytes.size());
    return kResultOk;
}

size_t HostAttributeList::size() const
{
    std::lock_guard guard(mutex_);
    return values_.size();
}

HostMessage::HostMessage()
    : attributes_(IPtr<HostAttributeList>::adopt(new HostAttributeList))
{
}

FIDString HostMessage::getMessageID()
{
    return hasId_ ? id_.c_str() : nullptr;
}

void HostMessage::setMessageID(FIDString id)
{
    // The flag keeps a cleared id apart from an empty one: null makes getMessageID answer null, ""
    // makes it answer an empty string.
    hasId_ = id != nullptr;
    id_ = id ? id : "";
}

} // namespace qb::testhost
