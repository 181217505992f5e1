#include "chstrip/testsupport/ChStripEditorRig.h"

#include "chstrip/ChStripMeters.h"
#include "chstrip/editor/ChStripEditorModule.h"
#include "framework/OVuBuffer.h"

// The module's factory hook: the rig makes its factory directly, so this one only satisfies
// the framework (in this object file, so that a program using the rig always has it).
OWqzFactory* newPluginFactory()
{
    return new qb::chstrip::OChannel_StripFactory(false);
}

namespace qb::test {

using namespace qb::chstrip;

// The effect's host link: notifications go to the open editor, as the component hands them on.
class ChStripEditorRig::EffectLink : public OEffectWrapper {
public:
    explicit EffectLink(ChStripEditorRig& rig)
        : rig_(rig)
    {
    }
    int32_t notify(int32_t kind, void* data) override
    {
        rig_.notifications_.push_back(kind);
        if (rig_.editor_ && rig_.editor_->isOpen())
            return rig_.editor_->notify(kind, data) ? 1 : 0;
        return 0;
    }
    int32_t query(int32_t, void*) override { return 0; }
    void parameterChanged(int32_t) override { }
    void getTimeInfo(TimeInfo*) override { }
    void getHostName(char* buffer) override { buffer[0] = 0; }
    bool queryFlag() override { return false; }

private:
    ChStripEditorRig& rig_;
};

ChStripRigLink::ChStripRigLink(OChannel_StripEffect& effect)
    : TestHostLink(&editorResources())
    , effect_(effect)
{
}

bool ChStripRigLink::getProperty(int32_t kind, void* out)
{
    if (out != nullptr && effect_.getProperty(kind, out))
        return true;
    return TestHostLink::getProperty(kind, out);
}

void ChStripRigLink::editParameter(int32_t index, float value)
{
    edits.push_back({ index, value });
    effect_.setNormalizedByIndex(index, value);
}

ChStripEditorRig::ChStripEditorRig(bool mono, const std::string& morphRoot)
    : factory_(mono, morphRoot)
    , effectLink_(std::make_unique<EffectLink>(*this))
{
    effect_ = static_cast<OChannel_StripEffect*>(factory_.createEffect(effectLink_.get()));
    factory_.createParameterStorage(effect_, mono ? 1 : 2);
    effect_->createVuBuffer(meterCount(mono));
    effect_->attachCore(factory_.createPluginCore(effect_));
    effect_->initialize();
    effect_->setMorphingFlag(false);
    link_ = std::make_unique<ChStripRigLink>(*effect_);
    editor_ = std::make_unique<OChannel_StripEditor>(link_.get(), mono);
    harness_ = std::make_unique<EditorHarness>(*editor_);
    link_->input = &harness_->input;
}

ChStripEditorRig::~ChStripEditorRig()
{
    // Closed while the harness's input still exists: a drag in progress ends as a release.
    if (editor_->isOpen())
        editor_->close();
    link_->input = nullptr;
    harness_.reset();
    editor_.reset();
    link_.reset();
    effect_->releaseAll();
    delete effect_;
}

Channel_Strip& ChStripEditorRig::core()
{
    OPluginCore* core = nullptr;
    effect_->getProperty(1, &core);
    return *static_cast<Channel_Strip*>(core);
}

void ChStripEditorRig::open()
{
    harness_->open();
    harness_->paint();
}

void ChStripEditorRig::close()
{
    harness_->close();
}

int32_t ChStripEditorRig::plain(int32_t index)
{
    return int32_t(storage().toPlain(index, storage().getNormalized(index)));
}

void ChStripEditorRig::setPlain(int32_t index, int32_t plain)
{
    effect_->setNormalizedByIndex(index, storage().toNormalized(index, float(plain)));
}

void ChStripEditorRig::setMeter(int32_t meter, float value)
{
    OVuBuffer* buffer = nullptr;
    effect_->getProperty(3, &buffer);
    if (buffer != nullptr)
        buffer->resetValue(meter, value);
}

} // namespace qb::test
