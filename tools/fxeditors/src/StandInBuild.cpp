/*
 * Describes the one effect chosen at compile time and sets up the hosted module to match it. The
 * preprocessor keeps a single family's make(), whose result thisBuild() computes once and hands
 * out by reference. selectModuleBuild() then passes the same choice to the module's own setters
 * and records the pairing.
 */
#include "StandInBuild.h"

#include "gui/vst3/OVst3EditorViewWrapper.h"

#if QB_FX_FAMILY == 1
#include "chstrip/ChStripClassData.h"
#include "chstrip/ChStripModule.h"
#include "chstrip/editor/ChStripEditorModule.h"
#elif QB_FX_FAMILY == 2
#include "ampsim/AmpBuild.h"
#include "ampsim/AmpModule.h"
#include "ampsim/OTKHeritageEditors.h"
#include "ampsim/OTKHeritageFactory.h"
#include "sdk/draw/ResourceTable.h"
#else
#include "reverb/ReverbBuild.h"
#include "reverb/ReverbModule.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTexts.h"
#endif

namespace qb::fxeditors {
namespace {

// Most significant byte first: a first word of 0x01020304 gives bytes 1, 2, 3, 4, and byte 5 is
// bits 16 to 23 of the second word.
[[maybe_unused]] QBClassId fromWords(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    QBClassId id {};
    const uint32_t words[] = { w1, w2, w3, w4 };
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = uint8_t(words[i / 4] >> (24 - 8 * (i % 4)));
    return id;
}

// Both ends are included and head stays in front: range(51, 61, { 49 }) gives 49 and then 51 to
// 61, twelve addresses.
std::vector<int> range(int first, int last, std::vector<int> head = {})
{
    for (int a = first; a <= last; ++a)
        head.push_back(a);
    return head;
}

#if QB_FX_FAMILY == 1

QBClassId fromGuid(const GUID& g)
{
    // Data2 becomes the upper half of the second word, so the bytes follow the GUID's written
    // order.
    return fromWords(g.Data1, uint32_t(g.Data2) << 16 | g.Data3,
        uint32_t(g.Data4[0]) << 24 | uint32_t(g.Data4[1]) << 16 | uint32_t(g.Data4[2]) << 8 | g.Data4[3],
        uint32_t(g.Data4[4]) << 24 | uint32_t(g.Data4[5]) << 16 | uint32_t(g.Data4[6]) << 8 | g.Data4[7]);
}

StandInBuild make()
{
    // The true argument gives the single-channel id, matching setModuleBuild(!pair) below.
    return { "Ch.Strip", Family::kChannelEffect, 0, -1, range(27, 48), 39,
        fromGuid(chstrip::chStripClassData(true).processorId),
        fromGuid(chstrip::chStripClassData(false).processorId) };
}

#elif QB_FX_FAMILY == 2

constexpr int kModel = QB_FX_BUILD - 1;

// For kModel 2 the range is 125 to 142, which with 87 in front makes 19 addresses.
StandInBuild make()
{
    static const char* const names[] = { "Clean", "Crunch", "Lead", "Drive" };
    const auto& id = ampsim::ampBuild(ampsim::AmpModel(kModel)).processorId;
    const QBClassId classId = fromWords(id.w1, id.w2, id.w3, id.w4);
    // The bypass (87) and the model's own block of 18 parameters.
    return { names[kModel], Family::kChannelEffect, 1, kModel,
        range(89 + 18 * kModel, 106 + 18 * kModel, { 87 }), -1, classId, classId };
}

OGuiEditor* makeAmpEditor(ampsim::AmpModel model, OEditorWrapper* link)
{
    // The qualifier picks ampsim's function, not this one of the same name.
    return ampsim::makeAmpEditor(model, link);
}

#else

// Builds 5 to 7 become types 0 to 2, which also index the names in make().
constexpr int kType = QB_FX_BUILD - 5;

StandInBuild make()
{
    static const char* const names[] = { "Hall", "Room", "Plate" };
    const auto& id = reverb::reverbBuild(reverb::ReverbType(kType)).processorId;
    const QBClassId classId = fromWords(id.w1, id.w2, id.w3, id.w4);
    // The reverb's parameters without its type (50), which picks the editor.
    return { names[kType], Family::kReverb, kType, -1, range(51, 61, { 49 }), -1, classId, classId };
}

#endif

bool gSelectedPair = false;

} // namespace

const StandInBuild& thisBuild()
{
    static const StandInBuild build = make();
    return build;
}

// Ids past the parameter count never reach unitSuffix(); they get the empty string, as does every
// id in the other families.
const char* extraUnit([[maybe_unused]] unsigned id)
{
#if QB_FX_FAMILY == 3
    // The reverb's parameter ids are its parameter indices.
    if (id < unsigned(reverb::kReverbParameterCount))
        return reverb::unitSuffix(int32_t(id));
#endif
    return "";
}

bool selectedModuleBuild()
{
    return gSelectedPair;
}

void selectModuleBuild([[maybe_unused]] bool pair)
{
    gSelectedPair = pair;
    Kolvarden::Vst::installEditorViews();
#if QB_FX_FAMILY == 1
    chstrip::setModuleBuild(!pair);
    chstrip::installChStripEditor();
#elif QB_FX_FAMILY == 2
    ampsim::setModuleModel(ampsim::AmpModel(kModel));
    ampsim::setAmpEditorMaker(&makeAmpEditor);
    qb::draw::setModuleResources(&ampsim::ampEditorArt());
#else
    reverb::setModuleType(reverb::ReverbType(kType));
#endif
}

} // namespace qb::fxeditors
