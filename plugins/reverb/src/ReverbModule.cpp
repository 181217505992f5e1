/*
 * Selects which reverb type the module presents and builds the plug-in factory for it. The
 * selection lives in one shared table, so setModuleType() has to run before newPluginFactory() to
 * affect the factory it returns.
 */
#include "reverb/ReverbModule.h"

#include "framework/vst3/DescribedBuilds.h"
#include "reverb/OSReverbFactory.h"
#include "reverb/ReverbBuild.h"
#include "reverb/editor/OSReverbEditor.h"

namespace qb::reverb {
namespace {

using Builds = framework::vst3::DescribedBuilds<kReverbTypeCount>;

// Indexed by ReverbType. Stereo only ("Stereo In", "Stereo Out"); no short name, no event
// input.
Builds& builds()
{
    // Built on the first call and kept for the rest of the run, so the functions below share one
    // selection.
    static Builds table(size_t(ReverbType::kHall),
        [](size_t i, framework::vst3::ModuleDescription& d, std::string& processor, std::string& controller) {
            const ReverbBuild& b = reverbBuild(ReverbType(i));
            d = { b.pluginName, b.version, b.vendor, b.category, b.vendorUrl, b.vendorEmail, b.uniqueId,
                nullptr, b.meterCount, b.stereo ? 1 : 0, false, nullptr, nullptr };
            processor = Builds::textOf(b.processorId);
            controller = Builds::textOf(b.controllerId);
        });
    return table;
}

} // namespace

void setModuleType(ReverbType type)
{
    // Going through reverbBuild() turns a type out of range into Hall before it becomes an index.
    builds().select(size_t(reverbBuild(type).type));
}

ReverbType moduleType()
{
    return ReverbType(builds().selected());
}

std::string reverbClassIdText(ReverbType type, bool controller)
{
    return builds().classIdText(size_t(reverbBuild(type).type), controller);
}

} // namespace qb::reverb

OWqzFactory* newPluginFactory()
{
    return new qb::reverb::OSReverbFactory(qb::reverb::reverbBuild(qb::reverb::moduleType()),
        [](OEditorWrapper* link, qb::reverb::ReverbType type) -> OGuiEditor* {
            return new qb::reverb::OSReverbEditor(link, type);
        });
}
