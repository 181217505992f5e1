#include "testhost/TranslationService.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult TranslationService::loadTable(const char16* resourceName, const char8* context, void* moduleHandle)
{
    tresult result = kInvalidArgument;
    if (resourceName && context) {
        result = kResultFalse;
        if (auto bytes = resources_.find(moduleHandle, resourceName)) {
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

} // namespace qb::testhost
