/*
 * Keeps the module's selected amp model in one shared table of builds and creates the plug-in
 * factory for it. newPluginFactory reads the selection at the moment it is called, so
 * setModuleModel has to run before it to have an effect.
 */
#include "ampsim/AmpModule.h"

#include "ampsim/AmpBuild.h"
#include "ampsim/OTKHeritageFactory.h"
#include "framework/vst3/DescribedBuilds.h"

namespace qb::ampsim {
namespace {

using Builds = framework::vst3::DescribedBuilds<size_t(AmpModel::kCount)>;

// Indexed by AmpModel. No short name: where the framework forms a compatibility id it takes
// the plug-in name.
Builds& builds()
{
    // Constructed on the first call and shared by all functions here, which is how the selection
    // lasts between calls.
    static Builds table(size_t(AmpModel::kLead),
        [](size_t m, framework::vst3::ModuleDescription& d, std::string& processor, std::string& controller) {
            const AmpBuild& b = ampBuild(AmpModel(m));
            d = { b.pluginName, b.version, b.vendor, b.category, b.vendorUrl, b.vendorEmail, b.uniqueId,
                nullptr, b.meterCount, b.stereo, b.eventInput, nullptr, nullptr };
            processor = Builds::textOf(b.processorId);
            controller = Builds::textOf(b.controllerId);
        });
    return table;
}

} // namespace

void setModuleModel(AmpModel model)
{
    // The index comes from the build that ampBuild returns, not straight from the argument;
    // ampClassIdText does the same, so both agree on the model.
    builds().select(size_t(ampBuild(model).model));
}

AmpModel moduleModel()
{
    return AmpModel(builds().selected());
}

std::string ampClassIdText(AmpModel model, bool controller)
{
    return builds().classIdText(size_t(ampBuild(model).model), controller);
}

} // namespace qb::ampsim

OWqzFactory* newPluginFactory()
{
    return new qb::ampsim::OTKHeritageFactory(qb::ampsim::moduleModel());
}
