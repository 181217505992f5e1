/*
 * Keeps translation tables as raw bytes, one for each context name, and looks up strings in them.
 * loadTable fills the map, and translate parses the stored table afresh on each call before
 * searching it by key and language.
 */
#include "testhost/TranslationService.h"

#include "testhost/XmlDocument.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult TranslationService::loadTable(const char16* resourceName, const char8* context, void* moduleHandle)
{
    tresult result = kInvalidArgument;
    if (resourceName && context) {
        result = kResultFalse;
        if (auto bytes = resources_.find(moduleHandle, resourceName)) {
            // A second load for the same context replaces the first; a failed load leaves the old
            // table standing.
            tables_[context] = std::move(*bytes);
            result = kResultOk;
        }
    }
    log_->add("translation.loadTable " + logText(resourceName) + " "
        + (context ? "\"" + std::string(context) + "\"" : std::string("null")) + " "
        + resources_.moduleName(moduleHandle).value_or("unknown-module") + " -> " + std::to_string(result));
    return result;
}

std::optional<std::string> TranslationService::table(const std::string& context) const
{
    auto it = tables_.find(context);
    if (it == tables_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> TranslationService::translate(
    const std::string& context, const std::string& key, const std::string& language) const
{
    const auto bytes = table(context);
    const auto root = bytes ? parseXml(*bytes) : std::nullopt;
    const XmlElement* strings = root && root->name == "Translation" ? root->child("StringTable") : nullptr;
    if (!strings)
        return std::nullopt;
    for (const XmlElement& entry : strings->children)
        if (entry.name == "String" && entry.attribute("Key") == key)
            if (const XmlElement* text = entry.child(language))
                return text->text;
    return std::nullopt;
}

} // namespace qb::testhost
