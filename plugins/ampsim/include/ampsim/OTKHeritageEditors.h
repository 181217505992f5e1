#pragma once
// The four amp models' editors. OTKHeritageEditor builds any model's panel from its layout
// (AmpEditorLayout) and build data (AmpBuild: size, bitmaps, switch); each model's editor
// gives it its model.
// [main-thread]

#include <vector>

#include "ampsim/AmpBuild.h"
#include "ampsim/AmpEditorLayout.h"
#include "ampsim/OAmpSimCommonEditor.h"

namespace qb::draw {
class ResourceTable;
}

namespace qb::ampsim {

class OTKHeritageEditor : public OAmpSimCommonEditor {
public:
    OTKHeritageEditor(OEditorWrapper* link, AmpModel model);

    AmpModel getModel() const { return layout_.model; }
    const AmpEditorLayout& getLayout() const { return layout_; }
    // Where a click selects each position of a switch, relative to the switch: a 26 x 14 box
    // on the position's printed name.
    static std::vector<ORect> switchClickRects(const AmpSwitchPlace& place, int32_t positions);

protected:
    void buildAboutBox() override;
    void buildKnobs() override;
    void buildTypeSwitch() override;
    void buildLeds() override;
    void buildValueDisplays() override;
    void buildMeters() override;
    void buildValueText() override;

private:
    const AmpEditorLayout& layout_;
    const AmpBuild& build_;
};

// One model's editor.
template <AmpModel M> class OTKHeritageModelEditor : public OTKHeritageEditor {
public:
    explicit OTKHeritageModelEditor(OEditorWrapper* link)
        : OTKHeritageEditor(link, M)
    {
    }
};

using OTKHeritageLeadEditor = OTKHeritageModelEditor<AmpModel::kLead>;
using OTKHeritageCrunchEditor = OTKHeritageModelEditor<AmpModel::kCrunch>;
using OTKHeritageCleanEditor = OTKHeritageModelEditor<AmpModel::kClean>;
using OTKHeritageDriveEditor = OTKHeritageModelEditor<AmpModel::kDrive>;

// The model's editor, new and closed; the caller owns it.
OTKHeritageEditor* makeAmpEditor(AmpModel model, OEditorWrapper* link);

// The editors' bitmaps (every model's), drawn at build time; a module sets them as its
// resources, from which its editor's host link loads them by name.
const qb::draw::ResourceTable& ampEditorArt();

} // namespace qb::ampsim
