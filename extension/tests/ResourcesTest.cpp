// The resources the extension module carries, as the host reads them: the skin container with
// its entries and templates, and the translation tables.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "extension/ModuleResources.h"
#include "extension/resources/KrfContainer.h"
#include "testhost/ExtensionModule.h"
#include "testhost/XmlDocument.h"

namespace {

using namespace qb::testhost;
using qb::test::ExtensionFixture;
namespace krf = qb::extension::krf;

std::string resource(void* module, const char16_t* name)
{
    auto find
        = reinterpret_cast<Kolvarden::ModuleResourceFinder>(dlsym(module, Kolvarden::kModuleResourceFinder));
    const void* data = nullptr;
    size_t size = 0;
    if (!find || !find(name, &data, &size))
        return {};
    return std::string(static_cast<const char*>(data), size);
}

class ModuleResources : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        module = ExtensionModule::load(ExtensionFixture::modulePath(), error);
        ASSERT_TRUE(module) << error;
    }
    std::unique_ptr<ExtensionModule> module;
};

TEST_F(ModuleResources, FoundByNameInAnyCase)
{
    EXPECT_FALSE(resource(module->handle(), u"qb318.krf").empty());
    EXPECT_EQ(resource(module->handle(), u"QB318.KRF"), resource(module->handle(), u"qb318.krf"));
    EXPECT_FALSE(resource(module->handle(), u"custompane_strings.xml").empty());
    EXPECT_FALSE(resource(module->handle(), u"EXTENSION_DQ-ALERT-U.XML").empty());
    EXPECT_TRUE(resource(module->handle(), u"qb318.krf.bak").empty());
    EXPECT_TRUE(resource(module->handle(), u"").empty());
}

TEST_F(ModuleResources, TheSkinContainerHoldsItsElevenEntries)
{
    const std::string skin = resource(module->handle(), u"qb318.krf");
    const auto* data = reinterpret_cast<const uint8_t*>(skin.data());
    std::string error;
    const auto records = krf::readDirectory(data, skin.size(), &error);
    ASSERT_TRUE(records) << error;
    std::vector<std::string> names;
    for (const krf::DirectoryRecord& r : *records) {
        names.push_back(r.name);
        const auto bytes = krf::readEntry(data, skin.size(), r);
        ASSERT_TRUE(bytes) << r.name;
        EXPECT_EQ(bytes->size(), r.size) << r.name;
        if (r.name.ends_with(".png")) {
            EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG") << r.name;
        }
        if (r.name.ends_with(".bmp")) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 2), "BM") << r.name;
        }
    }
    EXPECT_EQ(names,
        (std::vector<std::string> { "audioplugback2u.bmp", "box_2.png", "e.png", "input-hardware-morph.png",
            "input-hardware_4.png", "knob50cw.png", "pluginheaderback2.bmp", "pluginheaderback2.png",
            "pluginheadermock.bmp", "reset_btn.png", "skin.xml" }));
}

// Every name the extension asks the skin for, and the names its controllers answer.
TEST_F(ModuleResources, EveryTemplateTheCodeAsksForIsInTheSkin)
{
    const std::string skin = resource(module->handle(), u"qb318.krf");
    const auto* data = reinterpret_cast<const uint8_t*>(skin.data());
    const auto records = krf::readDirectory(data, skin.size());
    ASSERT_TRUE(records);
    std::string description;
    for (const krf::DirectoryRecord& r : *records)
        if (r.name == "skin.xml") {
            const auto bytes = krf::readEntry(data, skin.size(), r);
            description.assign(bytes->begin(), bytes->end());
        }
    std::string error;
    const auto root = parseXml(description, &error);
    ASSERT_TRUE(root) << error;
    std::set<std::string> templates;
    std::set<std::string> values;
    std::set<std::string> conditions;
    std::set<std::string> views;
    std::function<void(const XmlElement&)> walk = [&](const XmlElement& e) {
        if (e.name == "Template")
            templates.insert(e.attribute("name"));
        if (!e.attribute("value").empty())
            values.insert(e.attribute("value"));
        std::string c = e.attribute("condition");
        for (size_t start = 0; !c.empty() && start != std::string::npos;) {
            const size_t comma = c.find(',', start);
            conditions.insert(c.substr(start, comma == std::string::npos ? comma : comma - start));
            start = comma == std::string::npos ? comma : comma + 1;
        }
        if (e.name == "View" && !e.attribute("name").empty())
            views.insert(e.attribute("name"));
        for (const XmlElement& child : e.children)
            walk(child);
    };
    walk(*root);
    for (const char* asked : { "AudioHardwareSetupPanel", "OrvaneVstEditor", "OrvaneVstEditor55",
             "OrvaneInputHardwareAndOldStyleMixer",
             "OrvaneInputHardwareAndOldStyleMixerOnChannelSettingWindow",
             "OrvaneInputHardwareAndTavelo7StyleMixer", "ReverbRoutingView", "SettingsView", "HeadphonesView",
             "OutputRoutingView", "MasterLevelView", "OrvaneInputHardwareContent" })
        EXPECT_TRUE(templates.count(asked)) << asked;
    for (const char* value : { "pageSelect", "pageSelectRR", "pageSelectSt", "eButton", "reverbType",
             "reverbTime", "reverbMatrix", "reverbLevel0", "inputLevel", "hpf", "loopBack", "phantomPower",
             "phaseInvert", "highPassFilter", "insertMode", "editInsert", "effectType", "driveAmount",
             "morphFactor", "gcleanOutputLevel", "gcrunchOutputLevel", "gleadOutputLevel",
             "gdriveOutputLevel", "reverbSend", "editReverb", "pageReverb" })
        EXPECT_TRUE(values.count(value)) << value;
    for (const char* condition : { "showReverbRouting", "showSettings", "showInputPad", "showPhantomPower",
             "showPhaseInvert", "showHighPassFilter", "hasInserts", "showInserts", "showReverb",
             "showSetupPhones", "showSetupReverb" })
        EXPECT_TRUE(conditions.count(condition)) << condition;
    EXPECT_EQ(views, (std::set<std::string> { "editor", "presets" }));
}

TEST(ExtensionTranslations, TheHostReadsTheTablesWithTheirTexts)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    TranslationService& translation = fixture.host().translation();
    const auto table = translation.table("Custompane");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with a byte-order mark";
    EXPECT_NE(table->find("\r\n"), std::string::npos);
    EXPECT_EQ(translation.translate("Custompane", "Clean Output Level", "jp"),
        "\u30af\u30ea\u30fc\u30f3\u51fa\u529b\u30ec\u30d9\u30eb");
    EXPECT_EQ(translation.translate("Custompane", "Drive Output Level", "de"), "Drive-Ausgangspegel");
    EXPECT_EQ(translation.translate("Custompane", "Lead Output Level", "us"), std::nullopt)
        << "the key is the English";
    EXPECT_EQ(translation.translate("Custompane", "Unknown", "jp"), std::nullopt);
}

} // namespace
