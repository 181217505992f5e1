#include <QDir>
#include <QLabel>
#include <QPluginLoader>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fxeditors/IQBEffect.h"
#include "memapi/model/ParamTable.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/vst/FileStream.h"
#include "sdk/vst/PresetFile.h"
#include "sdk/vst/PresetLoader.h"
#include "testsupport/TempDir.h"

namespace {

struct PluginCase {
    const char* file;
    int chFx; // -1: not offered
    int lumQ;
    int gtrFx;
    int count;
};

const PluginCase kPlugins[] = {
    { "QB318FxChStrip", 0, -1, -1, 22 },
    { "QB318FxClean", 1, -1, 0, 19 },
    { "QB318FxCrunch", 1, -1, 1, 19 },
    { "QB318FxLead", 1, -1, 2, 19 },
    { "QB318FxDrive", 1, -1, 3, 19 },
    { "QB318FxHall", -1, 0, -1, 12 },
    { "QB318FxRoom", -1, 1, -1, 12 },
    { "QB318FxPlate", -1, 2, -1, 12 },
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

// The device address of the editor's row i: the channel strip's block; the amp bypass and the
// model's block; the reverb bypass and the parameters after its type.
int addressOf(const PluginCase& c, int i)
{
    if (c.chFx == 0)
        return 27 + i;
    if (c.gtrFx >= 0)
        return i == 0 ? 87 : 88 + 18 * c.gtrFx + i;
    return i == 0 ? 49 : 50 + i;
}

std::vector<QSlider*> sliders(QWidget* editor)
{
    auto list = editor->findChildren<QSlider*>();
    return { list.begin(), list.end() };
}

class StandInPluginTest : public ::testing::TestWithParam<PluginCase> {
protected:
    void SetUp() override
    {
        root_ = rootOf(GetParam().file);
        ASSERT_TRUE(root_);
        effect_ = qobject_cast<IQBEffect*>(root_);
        ASSERT_TRUE(effect_);
        for (int a = 27; a <= 162; ++a)
            mem_.setRange(uint16_t(a), 0, 40);
        effect_->setMemoryApi(&mem_);
    }
    void TearDown() override
    {
        if (effect_)
            effect_->setMemoryApi(nullptr);
    }

    qb::test::FakeMemApi mem_;
    QObject* root_ = nullptr;
    IQBEffect* effect_ = nullptr;
    QWidget parent_;
};

TEST_P(StandInPluginTest, OffersTheInterfacesOfItsEffect)
{
    const PluginCase& c = GetParam();
    EXPECT_EQ(typeOf<IQBEffectChFx>(root_, IQBEffectChFx_iid), c.chFx);
    EXPECT_EQ(typeOf<IQBEffectLumQ>(root_, IQBEffectLumQ_iid), c.lumQ);
    EXPECT_EQ(typeOf<IQBEffectChGtrFx>(root_, IQBEffectChGtrFx_iid), c.gtrFx);
    // The same root for every loader of the library.
    EXPECT_EQ(rootOf(c.file), root_);
    QList<QBClassId> ids;
    effect_->presetClassIds(ids);
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(std::memcmp(ids[0].bytes, effect_->classId().bytes, 16), 0);
    EXPECT_EQ(ids.size(), c.chFx == 0 ? 2 : 1) << "the channel strip also takes the mono module's presets";
}

TEST_P(StandInPluginTest, EditorsFollowTheDeviceAndWriteToIt)
{
    const PluginCase& c = GetParam();
    effect_->setUnit(1);
    mem_.setStoredValue(uint16_t(addressOf(c, 0)), 1, 17);
    QWidget* first = effect_->createEditor(&parent_, 1);
    QWidget* second = effect_->createEditor(&parent_, 1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->parent(), &parent_);
    auto rows = sliders(second);
    ASSERT_EQ(int(rows.size()), c.count);
    EXPECT_EQ(rows[0]->value(), 17);
    EXPECT_GE(effect_->editorSize().width(), 1);

    mem_.changeFromDevice(uint16_t(addressOf(c, 1)), 1, 33);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows[1]->value() == 33; }, 10000));
    mem_.changeFromDevice(uint16_t(addressOf(c, 1)), 0, 5); // another unit: not shown
    ASSERT_TRUE(mem_.waitForDeviceThread());
    QCoreApplication::processEvents();
    EXPECT_EQ(rows[1]->value(), 33);

    rows[2]->setValue(9);
    EXPECT_EQ(mem_.storedValue(uint16_t(addressOf(c, 2)), 1), 9);

    // Each row is labelled with its parameter's name (the whole of it in the tool tip), left of
    // its slider.
    for (int i : { 0, c.count - 1 }) {
        const qb::mem::ParamDescriptor* d = qb::mem::paramDescriptor(uint16_t(addressOf(c, i)));
        ASSERT_TRUE(d && d->name);
        QLabel* name = nullptr;
        for (QLabel* label : second->findChildren<QLabel*>())
            if (label->toolTip() == QLatin1String(d->name))
                name = label;
        ASSERT_TRUE(name) << d->name;
        EXPECT_FALSE(name->text().isEmpty());
        EXPECT_TRUE(QLatin1String(d->name).endsWith(name->text())) << name->text().toStdString();
        EXPECT_EQ(name->y(), rows[size_t(i)]->y());
        EXPECT_LT(name->geometry().right(), rows[size_t(i)]->x());
    }
    delete first;
    delete second;
    EXPECT_EQ(mem_.observerCount(), 0) << "editors unregister before they go";
}

TEST_P(StandInPluginTest, PresetStateRoundTripsTheDeviceValues)
{
    const PluginCase& c = GetParam();
    qb::test::TempDir dir("fxstate");
    effect_->setUnit(2);
    for (int i = 0; i < c.count; ++i)
        mem_.setStoredValue(uint16_t(addressOf(c, i)), 2, (i * 3) % 41);
    Kolvarden::FUID id(reinterpret_cast<const Kolvarden::int8*>(effect_->classId().bytes));
    const std::string path = dir.file("p.vstpreset");
    ASSERT_TRUE(Kolvarden::Vst::PresetSaver(effect_->component()).save(path.c_str(), id));
    EXPECT_EQ(Kolvarden::Vst::checkPresetClassId(path.c_str(), id), 1);

    // The component chunk: the hardware tag and one value per parameter.
    Kolvarden::Vst::FileStream* s = Kolvarden::Vst::FileStream::open(path.c_str(), "rb");
    ASSERT_TRUE(s);
    {
        Kolvarden::Vst::PresetFile file(s);
        ASSERT_TRUE(file.readChunkList());
        const auto* comp
            = file.findEntry(Kolvarden::Vst::presetChunkId(Kolvarden::Vst::ChunkType::kComponentState));
        ASSERT_TRUE(comp);
        EXPECT_EQ(comp->size, 4 + 4 * c.count);
    }
    s->release();

    const auto before = mem_.calls().size();
    for (int a = 27; a <= 162; ++a)
        mem_.setStoredValue(uint16_t(a), 2, 0);
    ASSERT_TRUE(Kolvarden::Vst::PresetLoader(effect_->component()).load(path.c_str(), id));
    EXPECT_GT(mem_.calls().size(), before);
    for (int i = 0; i < c.count; ++i) {
        int address = addressOf(c, i);
        EXPECT_EQ(mem_.storedValue(uint16_t(address), 2), (i * 3) % 41) << "address " << address;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, StandInPluginTest, ::testing::ValuesIn(kPlugins),
    [](const auto& info) { return std::string(info.param.file); });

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
