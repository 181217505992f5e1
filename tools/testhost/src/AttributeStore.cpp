#include "testhost/AttributeStore.h"

#include <cstring>

#include "text/U16.h"

namespace qb::testhost {

using namespace Kolvarden;

std::string AttributeStore::tag(const char* op, const char8* key) const
{
    return "attributes " + log_->label(static_cast<const IProjectAttributes*>(this)) + "." + op + " \""
        + (key ? key : "null") + "\"";
}

tresult AttributeStore::setVariant(const char8* key, const HostVariant* value)
{
    log_->add(tag("setVariant", key) + " type " + (value ? std::to_string(value->type) : "null"));
    if (!key || !value)
        return kInvalidArgument;
    Entry e;
    e.type = uint16(value->type & ~HostVariant::kOwned);
    switch (e.type) {
    case HostVariant::kInteger:
        e.intValue = value->intValue;
        break;
    case HostVariant::kFloat:
        e.floatValue = value->floatValue;
        break;
    case HostVariant::kString8:
        e.string8 = value->string8 ? value->string8 : "";
        break;
    case HostVariant::kString16:
        e.string16.assign(value->string16 ? value->string16 : u"", qb::text::u16Length(value->string16));
        break;
    case HostVariant::kObject:
        if (!value->object)
            return kInvalidArgument;
        e.object = value->object;
        break;
    default:
        return kInvalidArgument;
    }
    entries_[key] = std::move(e);
    return kResultOk;
}

tresult AttributeStore::getVariant(const char8* key, HostVariant* value)
{
    log_->add(tag("getVariant", key));
    if (!key || !value)
        return kInvalidArgument;
    *value = HostVariant {};
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.type == 0)
        return kResultFalse;
    const Entry& e = it->second;
    value->type = e.type;
    switch (e.type) {
    case HostVariant::kInteger:
        value->intValue = e.intValue;
        break;
    case HostVariant::kFloat:
        value->floatValue = e.floatValue;
        break;
    case HostVariant::kString8:
        value->string8 = e.string8.c_str();
        break;
    case HostVariant::kString16:
        value->string16 = e.string16.c_str();
        break;
    case HostVariant::kObject:
        e.object->addRef();
        value->object = e.object.get();
        value->type = HostVariant::kObject | HostVariant::kOwned;
        break;
    }
    return kResultOk;
}

tresult AttributeStore::setBinaryData(const char8* key, const void* data, uint32 size)
{
    log_->add(tag("setBinaryData", key) + " " + std::to_string(size));
    if (!key || (!data && size > 0))
        return kInvalidArgument;
    Entry e;
    auto* bytes = static_cast<const uint8*>(data);
    e.bytes.assign(bytes, bytes + size);
    entries_[key] = std::move(e);
    return kResultOk;
}

uint32 AttributeStore::getBinaryDataSize(const char8* key)
{
    log_->add(tag("getBinaryDataSize", key));
    if (!key)
        return 0;
    auto it = entries_.find(key);
    return it == entries_.end() || it->second.type != 0 ? 0 : uint32(it->second.bytes.size());
}

tresult AttributeStore::getBinaryData(const char8* key, void* buffer, uint32 size)
{
    log_->add(tag("getBinaryData", key) + " " + std::to_string(size));
    if (!key || (!buffer && size > 0))
        return kInvalidArgument;
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.type != 0 || it->second.bytes.size() != size)
        return kResultFalse;
    if (size > 0)
        std::memcpy(buffer, it->second.bytes.data(), size);
    return kResultOk;
}

std::vector<std::string> AttributeStore::keys() const
{
    std::vector<std::string> out;
    for (const auto& [key, entry] : entries_)
        out.push_back(key);
    return out;
}

} // namespace qb::testhost
