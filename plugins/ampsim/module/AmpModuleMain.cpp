// One amp module: QB_AMP_MODEL (an AmpModel value) chooses the model while the module loads,
// before the host asks for its factory, with the model's editor and the editors' art as the
// module's resources. The two classes come from the framework's module library, the
// description from the amp's module library.

#include "ampsim/AmpModule.h"
#include "ampsim/OTKHeritageEditors.h"
#include "ampsim/OTKHeritageFactory.h"
#include "sdk/draw/ResourceTable.h"

#ifndef QB_AMP_MODEL
#error "QB_AMP_MODEL must name the module's model"
#endif

namespace {

OGuiEditor* makeEditor(qb::ampsim::AmpModel model, OEditorWrapper* link)
{
    return qb::ampsim::makeAmpEditor(model, link);
}

struct ModelAtLoad {
    ModelAtLoad()
    {
        qb::ampsim::setModuleModel(qb::ampsim::AmpModel(QB_AMP_MODEL));
        qb::ampsim::setAmpEditorMaker(&makeEditor);
        qb::draw::setModuleResources(&qb::ampsim::ampEditorArt());
    }
} gModelAtLoad;

} // namespace
