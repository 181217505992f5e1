#pragma once
// The host's translation service: takes a module's translation resource as the table of a
// context. The table is kept as the module stored it; the harness reads it back by context.
// [main-thread]

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "extension/ITranslationService.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"
#include "testhost/ModuleResources.h"

namespace qb::testhost {

class TranslationService : public HostObject<Kolvarden::ITranslationService> {
public:
    // resources outlives the service.
    TranslationService(std::shared_ptr<CallLog> log, const ModuleResources& resources)
        : log_(std::move(log))
        , resources_(resources)
    {
    }
    // kResultOk when the module's resource was found; a later table of the same context
    // replaces the earlier one. kInvalidArgument for a missing name or context, kResultFalse
    // for an unknown module or resource (the context keeps what it had).
    Kolvarden::tresult loadTable(
        const Kolvarden::char16* resourceName, const Kolvarden::char8* context, void* moduleHandle) override;

    // The bytes loaded for context, or nullopt.
    std::optional<std::string> table(const std::string& context) const;
    // The text of key (the English text) in language ("jp", "de" ...) from the table of
    // context, UTF-8; nullopt when the table, key or language is missing or the table does
    // not read as a translation table.
    std::optional<std::string> translate(
        const std::string& context, const std::string& key, const std::string& language) const;

private:
    std::shared_ptr<CallLog> log_;
    const ModuleResources& resources_;
    std::map<std::string, std::string> tables_;
};

} // namespace qb::testhost
