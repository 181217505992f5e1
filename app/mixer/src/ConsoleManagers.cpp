/*
 * Supplies the functions that build the mute and solo, effect and master effect managers for a
 * given SetupData.
 */
#include "app/mixer/ConsoleManagers.h"

#include "app/console/MasterEffectManager.h"
#include "app/mixer/EffectManager.h"
#include "app/mixer/MuteSolo.h"

namespace qb::app {

void addConsoleManagers(SetupDataParts& parts)
{
    parts.muteSolo = [](SetupData& data) { return std::make_unique<MuteSolo>(&data); };
    parts.effectManager = [](SetupData& data) {
        auto manager = std::make_unique<EffectManager>(&data);
        // Installs the window factory; without one, EffectManager::createWindow returns without
        // opening anything.
        manager->useEditorWindows();
        return manager;
    };
    parts.masterEffectManager = [](SetupData& data) { return std::make_unique<MasterEffectManager>(&data); };
}

} // namespace qb::app
