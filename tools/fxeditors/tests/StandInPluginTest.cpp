// Each editor plug-in loaded as the console loads it, on the offscreen platform (so its page of
// named parameters stands in for the module's editor), against the memory server without a
// device: its parameter table, ranges and value texts are the device's.
#include <QDir>
#include <QLabel>
#include <QPluginLoader>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/vst3/StateChunk.h"
#include "fxeditors/IQBEffect.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/model/ParamTable.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/FileStream.h"
#include "sdk/vst/PresetFile.h"
#include "sdk/vst/PresetLoader.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

struct PluginCase {
    const char* file;
    int chFx; // -1: not offered
    int lumQ;
    int gtrFx;
    // The earlier editors' parameter list: its first device address and its length.
    int firstEarlier;
    int earlierCount;
    // A row of the page: the parameter's name and the unit its value shows.
    const char* row;
    const char* unitText;
    // Device values a preset of the effect holds at least.
    int minRestored;
    // The DSP unit the window gives (the reverb's and the amp's parameters have one).
    int unit;
    // Leading values of the effect's chunk that a preset gives back as stored (the channel
    // strip's EQ values follow its morph position when a preset loads).
    int valuesKept;
};

const PluginCase kPlugins[] = {
    { "QB318FxChStrip", 0, -1, -1, 27, 22, "Attack", "ms", 18, 1, 10 },
    { "QB318FxClean", 1, -1, 0, 87, 19, "OUTPUT", "dB", 11, 0, 12 },
    { "QB318FxCrunch", 1, -1, 1, 87, 19, "OUTPUT", "dB", 7, 0, 8 },
    { "QB318FxLead", 1, -1, 2, 87, 19, "OUTPUT", "dB", 8, 0, 9 },
    { "QB318FxDrive", 1, -1, 3, 87, 19, "OUTPUT", "dB", 8, 0, 9 },
    { "QB318FxHall", -1, 0, -1, 49, 12, "Reverb Time", "s", 12, 0, 12 },
    { "QB318FxRoom", -1, 1, -1, 49, 12, "HPF", "Hz", 12, 0, 12 },
    { "QB318FxPlate", -1, 2, -1, 49, 12, "Reverb Time", "s", 12, 0, 12 },
};

QObject* rootOf(const char* file)
{
    QPluginLoader loader(QStringLiteral(QB_FX_DIR "/%1.so").arg(QLatin1String(file)));
    QObject* root = loader.instance();
    EXPECT_TRUE(root) << loader.errorString().toStdString();
    return root;
}

template <class I> int typeOf(QObject* root, const char* iid)
{
    auto* part = static_cast<I*>(root->qt_metacast(iid));
    return part ? part->effectType() : -1;
}

// The device address of the earlier editors' value i: the channel strip's block; the amp
// bypass and the model's block; the reverb bypass and the parameters after its type.
int earlierAddress(const PluginCase& c, int i)
{
    if (c.chFx == 0)
        return 27 + i;
    if (c.gtrFx >= 0)
        return i == 0 ? 87 : 88 + 18 * c.gtrFx + i;
    return i == 0 ? 49 : 50 + i;
}

IPtr<IEditController> controllerOf(IComponent* component)
{
    void* obj = nullptr;
    if (!component || component->queryInterface(IEditController::iid, &obj) != kResultOk)
        return {};
    return IPtr<IEditController>::adopt(static_cast<IEditController*>(obj));
}

// The page's row of a parameter: its slider and its value text.
struct PageRow {
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
};
PageRow rowOf(QWidget* editor, const QString& name)
{
    PageRow row;
    for (QLabel* label : editor->findChildren<QLabel*>()) {
        if (label->text() != name)
            continue;
        // The slider and the value text right of the name, on its line.
        for (QSlider* s : editor->findChildren<QSlider*>())
            if (s->y() == label->y() && s->x() > label->x() && (!row.slider || s->x() < row.slider->x()))
                row.slider = s;
        for (QLabel* v : editor->findChildren<QLabel*>())
            if (row.slider && v->y() == label->y() && v->x() > row.slider->x()
                && (!row.value || v->x() < row.value->x()))
                row.value = v;
    }
    return row;
}

// An earlier editor's component chunk: the tag and one big-endian float per value.
QByteArray earlierChunk(const std::vector<float>& values)
{
    QByteArray chunk(qb::framework::vst3::kHardwareChunkTag, 4);
    for (float v : values) {
        uint8_t bytes[qb::framework::vst3::kChunkValueBytes];
        qb::framework::vst3::encodeChunkValue(v, bytes);
        chunk.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return chunk;
}

// The memory server without a device, one reference for the test.
IQBMemAPI* newServer()
{
    auto* api = new qb::mem::MemAPI(qb::test::FakeModelService::create);
    api->initialize();
    return api;
}

struct Range {
    int32_t min = 0;
    int32_t max = 0;
};
Range rangeOf(IQBMemAPI* api, int address)
{
    Range r;
    int32_t isSigned = 0;
    api->getRange(uint16_t(address), &r.min, &r.max, &isSigned);
    return r;
}
int32_t valueOf(IQBMemAPI* api, int address, int unit)
{
    int32_t v = 0;
    api->getValue(uint16_t(address), uint16_t(unit), &v, 0);
    return v;
}
// The earlier editors' addresses of a build and their values at unit.
std::vector<int32_t> effectValues(IQBMemAPI* api, const PluginCase& c, int unit)
{
    std::vector<int32_t> values;
    for (int i = 0; i < c.earlierCount; ++i)
        values.push_back(valueOf(api, earlierAddress(c, i), unit));
    return values;
}

class StandInPluginTest : public ::testing::TestWithParam<PluginCase> {
protected:
    void SetUp() override
    {
        root_ = rootOf(GetParam().file);
        ASSERT_TRUE(root_);
        effect_ = qobject_cast<IQBEffect*>(root_);
        ASSERT_TRUE(effect_);
        effect_->setMemoryApi(mem_);
        effect_->setUnit(0);
        effect_->setLinked(false);
    }
    void TearDown() override
    {
        delete editor_;
        if (effect_)
            effect_->setMemoryApi(nullptr);
        mem_->Release();
    }
    QWidget* makeEditor()
    {
        delete editor_;
        editor_ = effect_->createEditor(&parent_, 1);
        return editor_;
    }
    // The plug-in's reader of the earlier editors' presets, with an editor at the case's unit.
    IQBEffectEarlierPresets* earlierReader()
    {
        effect_->setUnit(GetParam().unit);
        if (!makeEditor())
            return nullptr;
        return static_cast<IQBEffectEarlierPresets*>(root_->qt_metacast(IQBEffectEarlierPresets_iid));
    }

    IQBMemAPI* mem_ = newServer();
    QObject* root_ = nullptr;
    IQBEffect* effect_ = nullptr;
    QWidget parent_;
    QPointer<QWidget> editor_;
};

TEST_P(StandInPluginTest, OffersTheInterfacesOfItsEffect)
{
    const PluginCase& c = GetParam();
    EXPECT_EQ(typeOf<IQBEffectChFx>(root_, IQBEffectChFx_iid), c.chFx);
    EXPECT_EQ(typeOf<IQBEffectLumQ>(root_, IQBEffectLumQ_iid), c.lumQ);
    EXPECT_EQ(typeOf<IQBEffectChGtrFx>(root_, IQBEffectChGtrFx_iid), c.gtrFx);
    EXPECT_TRUE(root_->qt_metacast(IQBEffectEarlierPresets_iid));
    // The same root for every loader of the library.
    EXPECT_EQ(rootOf(c.file), root_);
    QList<QBClassId> ids;
    effect_->presetClassIds(ids);
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(std::memcmp(ids[0].bytes, effect_->classId().bytes, 16), 0);
    EXPECT_EQ(ids.size(), c.chFx == 0 ? 2 : 1) << "the channel strip also takes the other strip's presets";
}

TEST_P(StandInPluginTest, PagesNameTheParametersAndLinkThemToTheDevice)
{
    const PluginCase& c = GetParam();
    effect_->setUnit(c.unit);
    QWidget* first = effect_->createEditor(&parent_, 1);
    QWidget* second = makeEditor();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), &parent_);
    EXPECT_EQ(effect_->editorSize(), second->sizeHint());
    delete first;

    // Every row carries the effect's own name of its parameter, never the device's.
    QStringList names;
    for (QLabel* label : second->findChildren<QLabel*>())
        if (!label->text().isEmpty() && second->findChildren<QSlider*>().size() > 0
            && label->x() < second->findChildren<QSlider*>().front()->x() - 50)
            names << label->text();
    ASSERT_FALSE(names.isEmpty());
    for (int i = 0; i < c.earlierCount; ++i) {
        const qb::mem::ParamDescriptor* d = qb::mem::paramDescriptor(uint16_t(earlierAddress(c, i)));
        ASSERT_TRUE(d && d->name);
        EXPECT_FALSE(names.contains(QLatin1String(d->name))) << d->name;
    }
    PageRow row = rowOf(second, QLatin1String(c.row));
    ASSERT_TRUE(row.slider && row.value) << c.row << " in " << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(row.value->text().endsWith(QLatin1String(c.unitText))) << row.value->text().toStdString();

    // The user's change reaches the device at the unit, and only there.
    const int other = c.unit == 0 ? 1 : 0;
    const std::vector<int32_t> before = effectValues(mem_, c, c.unit);
    const std::vector<int32_t> otherUnit = effectValues(mem_, c, other);
    row.slider->setValue(row.slider->value() < row.slider->maximum() / 2 ? row.slider->maximum() : 0);
    const std::vector<int32_t> after = effectValues(mem_, c, c.unit);
    int address = -1;
    for (int i = 0; i < c.earlierCount; ++i)
        if (after[size_t(i)] != before[size_t(i)])
            address = earlierAddress(c, i);
    ASSERT_GE(address, 0) << "a device value of the unit changed";
    EXPECT_EQ(effectValues(mem_, c, other), otherUnit);

    // A change of the device's value shows in the row.
    const QString shown = row.value->text();
    const Range range = rangeOf(mem_, address);
    const int32_t target = valueOf(mem_, address, c.unit) == range.min ? range.max : range.min;
    mem_->setValue(uint16_t(address), uint16_t(c.unit), target, 0, 0, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.value->text() != shown; }, 10000))
        << row.value->text().toStdString();
}

// The component chunk of a preset file.
QByteArray componentChunk(const std::string& path)
{
    const PresetChunk chunk = readPresetChunk(path.c_str(), ChunkType::kComponentState, 1 << 20);
    return QByteArray(reinterpret_cast<const char*>(chunk.bytes.data()), qsizetype(chunk.bytes.size()));
}

TEST_P(StandInPluginTest, PresetsHoldTheEffectsStateAndRestoreTheDevice)
{
    const PluginCase& c = GetParam();
    qb::test::TempDir dir("fxstate");
    effect_->setUnit(c.unit);
    // What the device holds when the editor opens is what the effect starts from.
    for (int i = 0; i < c.earlierCount; ++i) {
        const int a = earlierAddress(c, i);
        const Range r = rangeOf(mem_, a);
        // Never the maximum, which the device holds when the preset is loaded.
        mem_->setValue(
            uint16_t(a), uint16_t(c.unit), r.min + (i * 7 + 1) % std::max(r.max - r.min, 1), 0, 0, false);
    }
    ASSERT_TRUE(makeEditor());
    IComponent* component = effect_->component();
    const auto controller = controllerOf(component);
    ASSERT_TRUE(controller) << "the component answers its controller";
    FUID id(reinterpret_cast<const int8*>(effect_->classId().bytes));
    const std::string path = dir.file("p.vstpreset");
    ASSERT_TRUE(PresetSaver(component, controller.get()).save(path.c_str(), id));
    EXPECT_EQ(checkPresetClassId(path.c_str(), id), 1);
    EXPECT_TRUE(readPresetChunk(path.c_str(), ChunkType::kControllerState, 0).listed)
        << "as the effect's presets";
    const QByteArray saved = componentChunk(path);

    // Loaded over other device values: the effect's state is the preset's again, and the
    // device follows it.
    std::vector<int32_t> maxima;
    for (int i = 0; i < c.earlierCount; ++i) {
        const int a = earlierAddress(c, i);
        maxima.push_back(rangeOf(mem_, a).max);
        mem_->setValue(uint16_t(a), uint16_t(c.unit), maxima.back(), 0, 0, false);
    }
    ASSERT_TRUE(PresetLoader(component, controller.get()).load(path.c_str(), id));
    const std::string again = dir.file("again.vstpreset");
    ASSERT_TRUE(PresetSaver(component, controller.get()).save(again.c_str(), id));
    EXPECT_EQ(componentChunk(again).left(4 + 4 * c.valuesKept), saved.left(4 + 4 * c.valuesKept));
    const std::vector<int32_t> loaded = effectValues(mem_, c, c.unit);
    int restored = 0;
    for (int i = 0; i < c.earlierCount; ++i)
        restored += loaded[size_t(i)] != maxima[size_t(i)] ? 1 : 0;
    EXPECT_GE(restored, c.minRestored);
}

// What an earlier editor saved for the device value v of a parameter over r.
float earlierValue(const Range& r, int32_t v)
{
    return r.max > r.min ? float(double(v - r.min) / double(r.max - r.min)) : 0.0f;
}

TEST_P(StandInPluginTest, EarlierPresetsAreConvertedIntoDeviceValuesOrRefused)
{
    const PluginCase& c = GetParam();
    IQBEffectEarlierPresets* earlier = earlierReader();
    ASSERT_TRUE(earlier);

    // Device values over each range, as an earlier editor saved them.
    std::vector<int32_t> wanted;
    std::vector<float> values;
    for (int i = 0; i < c.earlierCount; ++i) {
        const Range r = rangeOf(mem_, earlierAddress(c, i));
        wanted.push_back(r.min + (i % 5) * (r.max - r.min) / 4);
        values.push_back(earlierValue(r, wanted.back()));
    }
    // Anything but exactly the earlier layout is refused and writes nothing: a value those
    // editors never wrote (between two device values) as much as a wrong length or tag.
    std::vector<float> longer = values;
    longer.push_back(0.5f);
    std::vector<float> outOfRange = values;
    outOfRange[1] = 1.5f;
    std::vector<float> betweenValues = values;
    betweenValues[0] = 0.5f; // the first of every list is an on/off value
    const std::vector<int32_t> before = effectValues(mem_, c, c.unit);
    for (const QByteArray& refused : { earlierChunk(longer), earlierChunk(outOfRange),
             earlierChunk(betweenValues), earlierChunk(values).left(4 + 4 * c.earlierCount - 1),
             QByteArray("2620") + earlierChunk(values).mid(4) })
        EXPECT_FALSE(earlier->loadEarlierState(refused)) << refused.size() << " bytes";
    EXPECT_EQ(effectValues(mem_, c, c.unit), before);

    ASSERT_TRUE(earlier->loadEarlierState(earlierChunk(values)));
    for (int i = 0; i < c.earlierCount; ++i)
        EXPECT_EQ(valueOf(mem_, earlierAddress(c, i), c.unit), wanted[size_t(i)])
            << "address " << earlierAddress(c, i);
}

// Every device value of every parameter an earlier editor saved comes back.
TEST_P(StandInPluginTest, EarlierPresetsOfEveryDeviceValueLoad)
{
    const PluginCase& c = GetParam();
    IQBEffectEarlierPresets* earlier = earlierReader();
    ASSERT_TRUE(earlier);
    std::vector<Range> ranges;
    int32_t widest = 0;
    for (int i = 0; i < c.earlierCount; ++i) {
        ranges.push_back(rangeOf(mem_, earlierAddress(c, i)));
        widest = std::max(widest, ranges.back().max - ranges.back().min);
    }
    for (int32_t step = 0; step <= widest; ++step) {
        std::vector<int32_t> wanted;
        std::vector<float> values;
        for (const Range& r : ranges) {
            // Each parameter from its top down, so that the values differ from one round to the next.
            wanted.push_back(std::max(r.min, r.max - step));
            values.push_back(earlierValue(r, wanted.back()));
        }
        ASSERT_TRUE(earlier->loadEarlierState(earlierChunk(values))) << "step " << step;
        for (int i = 0; i < c.earlierCount; ++i)
            ASSERT_EQ(valueOf(mem_, earlierAddress(c, i), c.unit), wanted[size_t(i)])
                << "address " << earlierAddress(c, i) << ", step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, StandInPluginTest, ::testing::ValuesIn(kPlugins),
    [](const auto& info) { return std::string(info.param.file); });

TEST(StandInChannelStrip, HostsTheStripBuildOfThePairing)
{
    auto* strip = qobject_cast<IQBEffect*>(rootOf("QB318FxChStrip"));
    ASSERT_TRUE(strip);
    IQBMemAPI* mem = newServer();
    strip->setMemoryApi(mem);
    strip->setLinked(false);
    QWidget parent;
    QPointer<QWidget> editor = strip->createEditor(&parent, 1);
    ASSERT_TRUE(editor);
    QList<QBClassId> single;
    strip->presetClassIds(single);
    ASSERT_EQ(single.size(), 2);
    EXPECT_EQ(editor->property("linked").toBool(), false);

    // A pair: the stereo strip, its id first; the editor stays the window's.
    strip->setLinked(true);
    QList<QBClassId> pair;
    strip->presetClassIds(pair);
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(std::memcmp(pair[0].bytes, single[1].bytes, 16), 0);
    EXPECT_EQ(std::memcmp(pair[1].bytes, single[0].bytes, 16), 0);
    EXPECT_EQ(std::memcmp(strip->classId().bytes, pair[0].bytes, 16), 0);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->property("linked").toBool(), true);
    EXPECT_TRUE(controllerOf(strip->component())) << "a new instance behind the same editor";

    strip->setLinked(false);
    EXPECT_EQ(std::memcmp(strip->classId().bytes, single[0].bytes, 16), 0);
    delete editor.data();
    EXPECT_FALSE(controllerOf(strip->component())) << "no editor, no effect";
    strip->setMemoryApi(nullptr);
    mem->Release();
}

// ---- the strip's morph data in an installed prefix ------------------------------------------

// The data sets that ship with the suite and the identifier each carries, and a name none has.
// The device starts with a "01 Basic" of its own identifier, which a state of the same name
// keeps: that set comes last.
struct ShippedSet {
    const char* name;
    const char* id;
};
const ShippedSet kShippedSets[] = { { "02 Vocal", "QB02" }, { "03 Drums", "QB03" }, { "04 Bass", "QB04" },
    { "05 Acoustic Guitar", "QB05" }, { "06 Mix Bus", "QB06" }, { "07 Not Shipped", "" },
    { "01 Basic", "QB01" } };

std::vector<char> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The identifier the device holds for the strip's morph data at unit, empty when none.
std::string morphIdOf(IQBMemAPI* api, int unit)
{
    std::string id;
    for (uint16_t i = 0; i < 4; ++i) {
        int32_t v = 0;
        if (api->getValue(qb::mem::MorphSystemId, uint16_t(unit), &v, i) == S_OK && v != 0)
            id += char(v);
    }
    return id;
}

// The strip as the application's effect window runs it from an installed prefix (PREFIX/bin/fx),
// the machine's common documents folder not set: a preset naming a data set that ships gives the
// device that set's block, identifier and all, as the data set was found in the prefix.
TEST(InstalledChannelStrip, FindsTheMorphDataOfItsPrefix)
{
#ifndef QB_MORPHDATA_BUILT
    GTEST_SKIP() << "this build packs no morph data to install";
#endif
    qb::test::TempDir prefix("fx-prefix");
    int status = -1;
    const std::string out = qb::test::runProgram({ QB_CMAKE_COMMAND, "--install", QB_BUILD_DIR, "--prefix",
                                                     prefix.path(), "--component", "morphdata" },
        status);
    ASSERT_EQ(status, 0) << out;
    std::filesystem::create_directories(prefix.file("bin/fx"));
    const std::string plugin = prefix.file("bin/fx/QB318FxChStrip.so");
    std::filesystem::copy_file(QB_FX_DIR "/QB318FxChStrip.so", plugin);
    qb::test::ScopedEnv unset("QB318_COMMON_DOCUMENTS", std::nullopt);

    QPluginLoader loader(QString::fromStdString(plugin));
    auto* strip = qobject_cast<IQBEffect*>(loader.instance());
    ASSERT_TRUE(strip) << loader.errorString().toStdString();
    IQBMemAPI* mem = newServer();
    strip->setMemoryApi(mem);
    strip->setUnit(1);
    strip->setLinked(false);
    QWidget parent;
    QPointer<QWidget> editor = strip->createEditor(&parent, 1);
    ASSERT_TRUE(editor);
    IComponent* component = strip->component();
    const auto controller = controllerOf(component);
    ASSERT_TRUE(controller);
    const FUID classId(reinterpret_cast<const int8*>(strip->classId().bytes));

    // A preset of the strip as it starts; the copies below name another data set each (the
    // name's 256 bytes follow the "PZQX" header).
    qb::test::TempDir dir("fx-morph");
    const std::string fresh = dir.file("fresh.vstpreset");
    ASSERT_TRUE(PresetSaver(component, controller.get()).save(fresh.c_str(), classId));
    const std::vector<char> preset = bytesOf(fresh);
    const std::string_view tag = "PZQX";
    const auto header = std::search(preset.begin(), preset.end(), tag.begin(), tag.end());
    ASSERT_NE(header, preset.end());
    const std::size_t nameAt = std::size_t(header - preset.begin()) + 8;
    ASSERT_LE(nameAt + 256, preset.size());
    for (const ShippedSet& set : kShippedSets) {
        SCOPED_TRACE(set.name);
        std::vector<char> named = preset;
        std::fill_n(named.begin() + std::ptrdiff_t(nameAt), 256, '\0');
        std::copy_n(set.name, std::strlen(set.name), named.begin() + std::ptrdiff_t(nameAt));
        const std::string path = dir.file("named.vstpreset");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(named.data(), std::streamsize(named.size()));
        ASSERT_TRUE(PresetLoader(component, controller.get()).load(path.c_str(), classId));
        EXPECT_EQ(morphIdOf(mem, 1), set.id);
    }

    delete editor.data();
    strip->setMemoryApi(nullptr);
    mem->Release();
}

TEST(StandInPluginKnobs, RefusalsCountDownAcrossBuilds)
{
    qputenv("QB_FX_REFUSE_EDITORS", "2");
    QWidget parent;
    auto* hall = qobject_cast<IQBEffect*>(rootOf("QB318FxHall"));
    auto* lead = qobject_cast<IQBEffect*>(rootOf("QB318FxLead"));
    ASSERT_TRUE(hall && lead);
    EXPECT_EQ(hall->createEditor(&parent, 1), nullptr);
    EXPECT_EQ(lead->createEditor(&parent, 1), nullptr);
    EXPECT_NE(lead->createEditor(&parent, 1), nullptr);
    qputenv("QB_FX_EDITOR_SIZE", "300x40");
    EXPECT_EQ(hall->editorSize(), QSize(300, 40));
    qunsetenv("QB_FX_EDITOR_SIZE");
}

} // namespace
