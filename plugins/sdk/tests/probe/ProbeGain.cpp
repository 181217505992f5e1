// The probe gain effect: a stereo gain with a bypass, built on the SDK's audio effect and
// edit controller, so that a host can drive the SDK end to end. The gain factor is twice the
// normalized value (0.5 is unity). Its editor is one bar for the gain in a toolkit frame.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "BarControl.h"
#include "IGainProbe.h"
#include "sdk/base/FStreamer.h"
#include "sdk/base/String.h"
#include "sdk/gui/CBaseObject.h"
#include "sdk/gui/CFrame.h"
#include "sdk/vst/AudioEffect.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "sdk/vst/EditControllerEx1.h"
#include "sdk/vst/PluginModule.h"
#include "sdk/vst/VSTGUIEditor.h"

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

// Implements the effect as two halves, an audio component and an edit controller, which share one
// template for the probe interface and text messages and one 16-byte state format. Host changes
// reach the component as parameter points in process, while the controller keeps its own
// normalized values and takes over the component's state through setComponentState. The editor
// writes the user's drags to the controller and reads the gain back on each timer tick. The
// plug-in's names, class ids and creation functions stand at the end.
constexpr char8 kStateTag[4] = { 'Q', 'B', 'G', 'N' };
constexpr double kDefaultGain = 0.5;
constexpr int32 kTimerPeriodMs = 20;

struct GainState {
    double gain = kDefaultGain;
    bool bypass = false;
};

// Tag, gain as a 64-bit float, bypass as a 32-bit integer, little-endian.
bool writeState(IBStream* stream, const GainState& state)
{
    // Writes 4 + 8 + 4 = 16 bytes. The chain stops at the first short write, so a full stream
    // yields false and may keep the part already written.
    if (!stream)
        return false;
    IBStreamer out(stream);
    int32 bypass = state.bypass ? 1 : 0;
    return out.writeBytes(kStateTag, 4) == 4 && out.writeBytes(&state.gain, 8) == 8
        && out.writeBytes(&bypass, 4) == 4;
}

// Reads into locals and assigns the state only at the end, so the caller's state is unchanged when
// the stream is short, has another tag or holds values out of range.
bool readState(IBStream* stream, GainState& state)
{
    if (!stream)
        return false;
    IBStreamer in(stream);
    char8 tag[4];
    double gain = 0;
    int32 bypass = 0;
    if (in.readBytes(tag, 4) != 4 || std::memcmp(tag, kStateTag, 4) != 0)
        return false;
    if (in.readBytes(&gain, 8) != 8 || in.readBytes(&bypass, 4) != 4)
        return false;
    // Written as a negated range test so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!(gain >= 0.0 && gain <= 1.0) || (bypass != 0 && bypass != 1))
        return false;
    state = { gain, bypass != 0 };
    return true;
}

// Copies at most size - 1 characters and always terminates them: "hello" with size 4 becomes
// "hel". A null buffer or a size below 1 is left alone.
void copyText(const std::string& text, char8* out, int32 size)
{
    if (!out || size <= 0)
        return;
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// What both halves share: the probe interface, text messages to and from the peer, and
// neutral answers for what only the other half knows.
template <class Base> class ProbeHalf : public Base, public IGainProbe {
public:
    // The probe interface is answered here; any other id goes on to the base class.
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (queryAs<IGainProbe>(this, iid, obj))
            return kResultOk;
        return Base::queryInterface(iid, obj);
    }
    // Both bases declare the reference count calls. Sending them to the one in FObject makes a
    // reference taken through either interface count for the same object.
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    tresult onTextMessage(const char8* text) override
    {
        // A null text is kept as an empty one, since a std::string can't be built from null.
        lastText_ = text ? text : "";
        return kResultOk;
    }
    tresult sendText(const char8* text) override
    {
        // The message comes from the host and is released on every path after this check. A text
        // that can't be converted or stored leaves the result at kResultFalse and nothing is
        // posted.
        IMessage* message = this->createHostMessage();
        if (!message)
            return kResultFalse;
        message->setMessageID("TextMessage");
        String wide(text ? text : "");
        tresult r = kResultFalse;
        if (wide.toWideString() && message->getAttributes()
            && message->getAttributes()->setString("Text", wide.wideText()) == kResultOk)
            r = this->postToPeer(message);
        message->release();
        return r;
    }
    int32 lastText(char8* out, int32 size) override
    {
        copyText(lastText_, out, size);
        // Returns the full length even when the copy was cut, so a caller can tell by a result not
        // less than its buffer size.
        return int32(lastText_.size());
    }
    tresult edit(uint32, double) override { return kNotImplemented; }
    int32 timerTicks() override { return 0; }
    bool timerRunning() override { return false; }
    int32 blocksProcessed() override { return 0; }
    int32 editorsOpen() override { return 0; }
    void processSetup(double& sampleRate, int32& maxSamplesPerBlock, int32& sampleSize) override
    {
        sampleRate = 0;
        maxSamplesPerBlock = sampleSize = 0;
    }

private:
    std::string lastText_;
};

class GainEffect : public ProbeHalf<AudioEffect> {
public:
    // Names the controller class that belongs to this component, with the same id the module's own
    // function returns.
    GainEffect() { setControllerClass(getPluginControllerClassId()); }
    QB_FOBJECT_NAME("GainEffect", AudioEffect)

    tresult initialize(FUnknown* context) override
    {
        // The buses are added only when the base class has accepted the context.
        tresult r = AudioEffect::initialize(context);
        if (r != kResultOk)
            return r;
        createAudioInputBus(u"Stereo In", SpeakerArr::kStereo);
        createAudioOutputBus(u"Stereo Out", SpeakerArr::kStereo);
        return kResultOk;
    }

    tresult setActive(TBool) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }

    // [audio-thread, no-alloc]
    tresult process(ProcessData& data) override
    {
        // Relaxed access is enough, as each value stands alone and nothing else is published
        // through it.
        double gain = gain_.load(std::memory_order_relaxed);
        bool bypass = bypass_.load(std::memory_order_relaxed);
        // Gain points take effect at their sample offsets; the bypass for the whole block.
        struct Point {
            int32 offset;
            double value;
        };
        // A fixed array on the stack keeps the audio thread from allocating. It holds 64 gain
        // points for a block; further ones are ignored.
        Point points[64];
        int32 pointCount = 0;
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 i = 0; i < changes->getParameterCount(); ++i) {
                IParamValueQueue* queue = changes->getParameterData(i);
                if (!queue)
                    continue;
                int32 n = queue->getPointCount();
                for (int32 p = 0; p < n; ++p) {
                    int32 offset = 0;
                    double value = 0;
                    // A point the host can't deliver is skipped and the rest of the queue is still
                    // read.
                    if (queue->getPoint(p, offset, value) != kResultOk)
                        continue;
                    // Gain values are limited to 0 to 1 here, so the factor stays between 0 and 2.
                    // When the array is full a gain point falls through to the next test, which
                    // its id doesn't pass.
                    if (queue->getParameterId() == kGainId && pointCount < 64)
                        points[pointCount++] = { offset, std::clamp(value, 0.0, 1.0) };
                    else if (queue->getParameterId() == kBypassId)
                        bypass = value > 0.5;
                }
            }
        }
        // The loop below only walks forward through the points, and points from several queues
        // need not arrive in order.
        std::sort(
            points, points + pointCount, [](const Point& a, const Point& b) { return a.offset < b.offset; });
        // A call without samples or buses skips the audio, but its parameter changes are still
        // taken over below.
        if (data.numSamples > 0 && data.numInputs > 0 && data.numOutputs > 0 && data.inputs && data.outputs) {
            AudioBusBuffers& in = data.inputs[0];
            AudioBusBuffers& out = data.outputs[0];
            int32 channels = std::min(in.numChannels, out.numChannels);
            int32 next = 0;
            for (int32 s = 0; s < data.numSamples; ++s) {
                // A point applies from its own sample on. With gain 0.5 and a point of 1.0 at
                // offset 10, samples 0 to 9 are multiplied by 1 and those from 10 on by 2.
                while (next < pointCount && points[next].offset <= s)
                    gain = points[next++].value;
                // Bypass passes the input on unchanged, while the gain goes on following its
                // points underneath.
                float factor = bypass ? 1.0f : float(gain * 2.0);
                for (int32 c = 0; c < channels; ++c)
                    out.channelBuffers32[c][s] = in.channelBuffers32[c][s] * factor;
            }
            // Outputs without a matching input are silenced: one input and two outputs leave the
            // second at zero instead of whatever the buffer held.
            for (int32 c = channels; c < out.numChannels; ++c)
                std::memset(out.channelBuffers32[c], 0, sizeof(float) * size_t(data.numSamples));
        }
        // The last point counts even when the loop didn't reach its offset, as in a call without
        // samples.
        if (pointCount > 0)
            gain = points[pointCount - 1].value;
        gain_.store(gain, std::memory_order_relaxed);
        bypass_.store(bypass, std::memory_order_relaxed);
        blocks_.fetch_add(1, std::memory_order_relaxed);
        return kResultOk;
    }

    tresult setState(IBStream* stream) override
    {
        GainState state;
        // A state that can't be read leaves the current gain and bypass as they are.
        if (!readState(stream, state))
            return kResultFalse;
        gain_.store(state.gain);
        bypass_.store(state.bypass);
        return kResultOk;
    }
    tresult getState(IBStream* stream) override
    {
        return writeState(stream, { gain_.load(), bypass_.load() }) ? kResultOk : kResultFalse;
    }

    int32 blocksProcessed() override { return blocks_.load(); }
    double currentGain() override { return gain_.load(); }
    bool currentBypass() override { return bypass_.load(); }
    void processSetup(double& sampleRate, int32& maxSamplesPerBlock, int32& sampleSize) override
    {
        sampleRate = processSetup_.sampleRate;
        maxSamplesPerBlock = processSetup_.maxSamplesPerBlock;
        sampleSize = processSetup_.symbolicSampleSize;
    }

private:
    // Atomic because the audio thread uses these while other host threads may read or set them.
    std::atomic<double> gain_ { kDefaultGain };
    std::atomic<bool> bypass_ { false };
    std::atomic<int32> blocks_ { 0 };
};

// Builds a parameter whose current value starts at its default. The title is also used as the
// short title, and with its terminator it must fit both fields: "Gain" takes 5 characters, or 10
// bytes.
Parameter* makeParameter(
    ParamID id, const char16* title, int32 stepCount, double defaultValue, UnitID unit, int32 flags)
{
    auto* p = new Parameter;
    ParameterInfo& info = p->getInfo();
    info.id = id;
    std::u16string t(title);
    std::memcpy(info.title, t.c_str(), (t.size() + 1) * sizeof(char16));
    std::memcpy(info.shortTitle, t.c_str(), (t.size() + 1) * sizeof(char16));
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultValue;
    info.unitId = unit;
    info.flags = flags;
    p->setNormalized(defaultValue);
    return p;
}

Unit* makeUnit(UnitID id, UnitID parent, const char16* name)
{
    // Zeroed first, so that the part of the name field behind the text holds no stray data.
    UnitInfo info {};
    info.id = id;
    info.parentUnitId = parent;
    std::u16string n(name);
    std::memcpy(info.name, n.c_str(), (n.size() + 1) * sizeof(char16));
    info.programListId = kNoProgramListId;
    return new Unit(info);
}

// The gain as a bar across a small frame; pressing and dragging edits it, and a gain set by the
// host shows on the next tick.
class GainEditor : public VSTGUIEditor, public CControlListener {
public:
    static constexpr int32 kWidth = 240;
    static constexpr int32 kHeight = 60;
    // The bar is 200 pixels wide, so one pixel of a drag is 0.005 of the range, and x 120 is 0.5,
    // which is unity.
    static inline const CRect kBarRect { 20, 20, 220, 40 };

    explicit GainEditor(EditController* controller)
        : VSTGUIEditor(controller)
    {
        // The size is set at construction, so it is known before a frame has been opened.
        rect_ = { 0, 0, kWidth, kHeight };
        setTimerPeriod(30);
    }
    // Closes here because the base destructor can no longer reach this class's close.
    ~GainEditor() override { close(); }

    bool open(void* parent) override
    {
        if (frame)
            return false;
        auto* f = new CFrame(CRect(0, 0, kWidth, kHeight), parent, this);
        // A frame can exist without a window. It is given back here and open reports failure.
        if (!f->getWindowHandle()) {
            f->release();
            return false;
        }
        f->setBackgroundColor({ 24, 26, 32, 255 });
        // The tag is the parameter id, which valueChanged turns back into the parameter to set.
        bar_ = new BarControl(kBarRect, this, int32(IGainProbe::kGainId));
        bar_->setValue(float(controller_->getParamNormalized(IGainProbe::kGainId)));
        f->addChild(bar_);
        // The member is set last, so a frame that close finds is complete.
        frame = f;
        return true;
    }
    void close() override
    {
        if (!frame)
            return;
        frame->release();
        frame = nullptr;
        // The bar goes with the frame, so the pointer is cleared to keep a later tick from using
        // it.
        bar_ = nullptr;
    }

    // The controller is set first and the host is then given the value read back from it, so both
    // hold the same number. The begin and end of the edit come from the bar's press and release,
    // not from here.
    void valueChanged(CControl* control) override
    {
        const ParamID id = ParamID(control->getTag());
        controller_->setParamNormalized(id, control->getValue());
        controller_->hostPerformEdit(id, controller_->getParamNormalized(id));
    }

    // During a drag valueChanged has already stored the bar's value in the controller, so reading
    // it back on a tick doesn't pull the bar away from the pointer.
    CMessageResult handleMessage(CBaseObject* sender, const char8* message) override
    {
        // A gain the host set since the last tick: the bar turns dirty and is drawn below.
        if (message == kMsgTimer && bar_)
            bar_->setValue(float(controller_->getParamNormalized(IGainProbe::kGainId)));
        return VSTGUIEditor::handleMessage(sender, message);
    }

private:
    BarControl* bar_ = nullptr;
};

class GainController : public ProbeHalf<EditControllerEx1> {
public:
    GainController()
    {
        // The root comes first, as the gain unit names it as its parent.
        appendUnit(makeUnit(kRootUnitId, kNoParentUnitId, u"Root"));
        appendUnit(makeUnit(kGainUnit, kRootUnitId, u"Gain Stage"));
    }
    // Covers a host that lets the controller go without calling terminate; after a terminate this
    // does nothing.
    ~GainController() override { dropTimer(); }
    QB_FOBJECT_NAME("GainController", EditControllerEx1)

    tresult initialize(FUnknown* context) override
    {
        tresult r = EditControllerEx1::initialize(context);
        if (r != kResultOk)
            return r;
        parameters_.insert(
            makeParameter(kGainId, u"Gain", 0, kDefaultGain, kGainUnit, ParameterInfo::kCanAutomate));
        parameters_.insert(makeParameter(kBypassId, u"Bypass", 1, 0.0, kRootUnitId,
            ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
        // Like a controller that closes forgotten edits, it ticks from initialize on.
        timer_ = new CVSTGUITimer(&timerPart_, kTimerPeriodMs);
        timer_->start();
        return kResultOk;
    }

    tresult terminate() override
    {
        // The timer stops before the base class is taken down, so no tick meets a controller that
        // is already terminated.
        dropTimer();
        return EditControllerEx1::terminate();
    }

    tresult setComponentState(IBStream* stream) override
    {
        GainState state;
        if (!readState(stream, state))
            return kResultFalse;
        // Only the controller's own values are set. No edit is reported to the host, since this
        // state came from the component in the first place.
        setParamNormalized(kGainId, state.gain);
        setParamNormalized(kBypassId, state.bypass ? 1.0 : 0.0);
        return kResultOk;
    }

    CMessageResult handleMessage(CBaseObject*, const char8* message)
    {
        // The timer's message is recognised by its address, not by its text.
        if (message != kMsgTimer)
            return kMessageUnknown;
        ++ticks_;
        return kMessageNotified;
    }

    // Refuses an unknown id before anything is changed. Otherwise the result is that of the first
    // host call to fail; the controller's own value is set and the dirty mark made in any case.
    tresult edit(uint32 id, double value) override
    {
        if (!parameterById(id))
            return kInvalidArgument;
        tresult r = hostBeginEdit(id);
        setParamNormalized(id, value);
        if (r == kResultOk)
            r = hostPerformEdit(id, getParamNormalized(id));
        if (r == kResultOk)
            r = hostEndEdit(id);
        hostSetDirty(true);
        return r;
    }
    int32 timerTicks() override { return ticks_; }
    bool timerRunning() override { return timer_ && timer_->isRunning(); }
    double currentGain() override { return getParamNormalized(kGainId); }

    // Only the name "editor" gives a view; a null or any other name gives none. The new view's
    // first reference belongs to the caller.
    IPlugView* createView(FIDString name) override
    {
        if (!name || std::strcmp(name, "editor") != 0)
            return nullptr;
        return new GainEditor(this);
    }
    // Raised when an editor has been attached and lowered when it is removed, so a view that was
    // created but not attached isn't counted.
    void onEditorOpened(FUnknown*) override { ++editorsOpen_; }
    void onEditorClosed(FUnknown*) override { --editorsOpen_; }
    int32 editorsOpen() override { return editorsOpen_; }
    bool currentBypass() override { return getParamNormalized(kBypassId) > 0.5; }

private:
    static constexpr UnitID kGainUnit = 1;
    // Stops the timer before giving it up, and clears the pointer so that a second call, from the
    // destructor after terminate, finds nothing to do.
    void dropTimer()
    {
        if (!timer_)
            return;
        timer_->stop();
        timer_->release();
        timer_ = nullptr;
    }
    // Gives the timer a target that stands for this controller, whose handleMessage counts the
    // ticks.
    CBaseObjectPart<GainController> timerPart_ { *this };
    CVSTGUITimer* timer_ = nullptr;
    int32 ticks_ = 0;
    int32 editorsOpen_ = 0;
};

} // namespace

// The host scan test looks for exactly this name in the scanner's output.
const char* getPluginName()
{
    return "QB Probe Gain";
}
const char* getPluginCategory()
{
    return "Fx|Probe";
}
const char* getPluginVersion()
{
    return "1.0.0";
}
// The host scan test passes the same vendor text, so a change has to be made in both places.
const char* getPluginVendor()
{
    return "QB318 Test Bench";
}
const char* getPluginVendorUrl()
{
    return "https://qb318.invalid/probe";
}
const char* getPluginVendorEmail()
{
    return "mailto:probe@qb318.invalid";
}

namespace Kolvarden {

// A host finds a class again by its id, so this must stay the same from build to build and differ
// from the controller's.
const FUID& getPluginComponentClassId()
{
    static const FUID id(0x51B0BE00, 0x00000010, 0xA0000000, 0x00000001);
    return id;
}
const FUID& getPluginControllerClassId()
{
    static const FUID id(0x51B0BE00, 0x00000011, 0xA0000000, 0x00000001);
    return id;
}
// The new object's first reference passes to the caller. The class reaches FUnknown through more
// than one base, so a plain conversion would be ambiguous and unknown() picks the one to hand out.
FUnknown* createPluginComponent(void*)
{
    return (new GainEffect)->unknown();
}
FUnknown* createPluginController(void*)
{
    return (new GainController)->unknown();
}

} // namespace Kolvarden
