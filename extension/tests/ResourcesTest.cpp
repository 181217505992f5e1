// The resources the extension module carries, as the host reads them: the skin container with
// its entries and templates, and the translation tables.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "ExtensionViews.h"
#include "extension/ModuleResources.h"
#include "extension/resources/KrfContainer.h"
#include "memapi/model/ParamAddress.h"
#include "testhost/ExtensionModule.h"
#include "testhost/SkinPainter.h"
#include "testhost/XmlDocument.h"

namespace {

using namespace qb::testhost;
using qb::test::ExtensionFixture;
namespace krf = qb::extension::krf;

// Returns a copy of the bytes, with the length passed explicitly because the resources are binary
// and may hold zero bytes. A module without the finder symbol, a name that is not found and a
// resource of length zero all come back as the same empty string, so the tests tell "missing" by
// empty().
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

// Loads the module alone, without a host, anew for each test. The pointer is a member so that the
// module outlives every handle a test body passes to resource().
class ModuleResources : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        module = ExtensionModule::load(ExtensionFixture::modulePath(), error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests
        // dereference module without checking it.
        ASSERT_TRUE(module) << error;
    }
    std::unique_ptr<ExtensionModule> module;
};

TEST_F(ModuleResources, FoundByNameInAnyCase)
{
    // Needed before the comparison below: if neither spelling were found, both calls would give an
    // empty string and the equality would still hold.
    EXPECT_FALSE(resource(module->handle(), u"qb318.krf").empty());
    EXPECT_EQ(resource(module->handle(), u"QB318.KRF"), resource(module->handle(), u"qb318.krf"));
    EXPECT_FALSE(resource(module->handle(), u"custompane_strings.xml").empty());
    EXPECT_FALSE(resource(module->handle(), u"EXTENSION_DQ-ALERT-U.XML").empty());
    // The whole name has to match; a resource name with something appended finds nothing.
    EXPECT_TRUE(resource(module->handle(), u"qb318.krf.bak").empty());
    EXPECT_TRUE(resource(module->handle(), u"").empty());
}

TEST_F(ModuleResources, TheSkinContainerHoldsItsElevenEntries)
{
    const std::string skin = resource(module->handle(), u"qb318.krf");
    const auto* data = reinterpret_cast<const uint8_t*>(skin.data());
    std::string error;
    // The directory only describes the entries. Their bytes are fetched one by one with readEntry,
    // which gets the same container buffer, so skin must stay alive and unchanged throughout the
    // loop.
    const auto records = krf::readDirectory(data, skin.size(), &error);
    ASSERT_TRUE(records) << error;
    std::vector<std::string> names;
    for (const krf::DirectoryRecord& r : *records) {
        names.push_back(r.name);
        const auto bytes = krf::readEntry(data, skin.size(), r);
        // Fatal, because the checks that follow dereference the result.
        ASSERT_TRUE(bytes) << r.name;
        EXPECT_EQ(bytes->size(), r.size) << r.name;
        if (r.name.ends_with(".png")) {
            // A PNG file starts with the byte 0x89 and then the letters, so the comparison takes
            // bytes 1 to 3 and skips byte 0.
            EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG") << r.name;
        }
        if (r.name.ends_with(".bmp")) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 2), "BM") << r.name;
        }
    }
    // Comparing vectors checks the order and the number of the entries too: a new, renamed,
    // repeated or moved entry in the skin fails here until this list is adapted.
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
    // The description is one entry of the container among the images; the string stays empty if
    // the directory has no entry of that name.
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
    // A std::function rather than an auto lambda, since the body calls itself for the child
    // elements. It gathers the names from the whole tree into the four sets, so the checks below
    // do not depend on where in the description a name stands.
    std::function<void(const XmlElement&)> walk = [&](const XmlElement& e) {
        if (e.name == "Template")
            templates.insert(e.attribute("name"));
        if (!e.attribute("value").empty())
            values.insert(e.attribute("value"));
        std::string c = e.attribute("condition");
        // Splits a comma-separated list and enters each part on its own. For "a,b" the first round
        // finds the comma at 1, inserts "a" and sets start to 2; the second finds none, inserts
        // the rest "b" and sets start to npos, which ends the loop. Blanks around a comma would
        // stay in the name.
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
    // For templates, values and conditions only presence is required, so the skin may define more
    // than these lists name. A name dropped from the skin is reported by itself through the
    // streamed text.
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
    // Unlike the lists above this is an exact set: a further named View in the skin fails the
    // test.
    EXPECT_EQ(views, (std::set<std::string> { "editor", "presets" }));
}

TEST(ExtensionTranslations, TheHostReadsTheTablesWithTheirTexts)
{
    // The tables are read through a running host here, so this covers the hand-over from the
    // extension to the translation service and not just the resource lookup.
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
    // A text without a translation gives nullopt, neither an empty string nor the key repeated;
    // the unknown key below behaves alike.
    EXPECT_EQ(translation.translate("Custompane", "Lead Output Level", "us"), std::nullopt)
        << "the key is the English";
    EXPECT_EQ(translation.translate("Custompane", "Unknown", "jp"), std::nullopt);
}

// ---- the host's drawing of the skin -----------------------------------------------------------

// Un-premultiplied colour of a pixel, as 0xRRGGBB.
uint32_t rgbAt(const qb::draw::Image& image, int x, int y)
{
    // The mask drops the alpha byte, so 0xFF102030 becomes 0x102030 and two pixels that differ in
    // alpha alone compare as equal.
    return image.color(x, y).argb() & 0xFFFFFF;
}

TEST(SkinDrawing, TheHardwareSetupPageShowsTheDevicesValues)
{
    ExtensionFixture fixture;
    std::string error;
    ASSERT_TRUE(fixture.start(error)) << error;
    ASSERT_TRUE(fixture.waitForDeviceOpen());
    SkinWindow* window = qb::test::openHardwareSetup(fixture);
    ASSERT_NE(window, nullptr);
    HostValue* loopBack = qb::test::windowValue(window, "loopBack");
    HostValue* page = qb::test::windowValue(window, "pageSelect");
    ASSERT_NE(loopBack, nullptr);
    ASSERT_NE(page, nullptr);

    // Paints the window's template afresh from its controller on each call. The test works by
    // comparing such pictures from before and after a change, so a value must have reached the
    // controller before paint() is called.
    auto paint = [&] {
        std::string why;
        qb::draw::Image image
            = paintSkinTemplate(fixture.host().skin(), window->templateName(), window->controller(), {}, why);
        EXPECT_FALSE(image.isNull()) << why;
        return image;
    };
    const qb::draw::Image routing = paint();
    // The size checks are fatal because the pixel positions used from here on only make sense on a
    // picture of this size.
    ASSERT_EQ(routing.width(), 480);
    ASSERT_EQ(routing.height(), 360);
    // The selected tab is lit, the other not.
    EXPECT_NE(rgbAt(routing, 20, 44), rgbAt(routing, 140, 44));

    // The settings page: a user's switch and a change made at the device show.
    page->setValue(1, true);
    fixture.pump();
    const qb::draw::Image settings = paint();
    // The probed pixel is (23, 149). It is read three times: on the routing page, on the settings
    // page, and on the settings page with loopBack set.
    const int checkX = 16 + 7;
    const int checkY = 66 + 74 + 9;
    EXPECT_NE(rgbAt(settings, checkX, checkY), rgbAt(routing, checkX, checkY)) << "the other page";
    loopBack->setValue(1, true);
    fixture.pump();
    EXPECT_NE(rgbAt(paint(), checkX, checkY), rgbAt(settings, checkX, checkY)) << "the box follows the value";

    HostValue* hpf = qb::test::windowValue(window, "hpf");
    ASSERT_NE(hpf, nullptr);
    // This change starts at the device, not in the window, and arrives after a delay; hence the
    // pumping until the window's value is 4 before anything is painted.
    ASSERT_TRUE(fixture.control("set ChHpfFreq 0 4"));
    ASSERT_TRUE(fixture.pumpUntil([&] { return hpf->getValue() == 4; }));
    const qb::draw::Image changed = paint();
    // Counts the changed pixels in x 160 to 239 and y 108 to 125, 1440 in all; each comparison
    // adds 0 or 1. The reference picture is older than the loopBack change as well, so the
    // rectangle has to keep clear of that box, whose probed pixel lies at x 23.
    int differing = 0;
    for (int x = 160; x < 240; ++x)
        for (int y = 66 + 42; y < 66 + 60; ++y)
            differing += rgbAt(changed, x, y) != rgbAt(settings, x, y);
    EXPECT_GT(differing, 10) << "the frequency's text changed";

    // An unknown template gives a null image and an error text that names it.
    std::string why;
    EXPECT_TRUE(
        paintSkinTemplate(fixture.host().skin(), "NoSuchTemplate", window->controller(), {}, why).isNull());
    EXPECT_NE(why.find("NoSuchTemplate"), std::string::npos);
}

// A 32-bit bitmap of w x h pixels, bottom-up, all of one colour.
std::string bitmap(int w, int h, uint32_t bgra, uint16_t bits = 32)
{
    // 54 is the 14-byte file header plus the 40-byte info header; a 3 x 2 bitmap takes 54 + 24 =
    // 78 bytes. The pixels take 4 bytes each whatever bits says, so that argument changes only the
    // depth declared in the header. Fields not written below stay zero, among them the compression
    // at offset 30, where zero means uncompressed.
    std::string b(54 + size_t(w) * size_t(h) * 4, '\0');
    // Writes the low bytes of v first, as the format demands: 54 in 4 bytes becomes 36 00 00 00 in
    // hex.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    // A positive height is what declares the rows to run from the bottom up.
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    // Stored low byte first, 0xFF102030 lies in the file as 30 20 10 FF: blue, green, red, alpha.
    for (size_t at = 54; at + 4 <= b.size(); at += 4)
        put(at, bgra, 4);
    return b;
}

TEST(SkinBitmap, ReadsTheContainersBitmapsAndRefusesOthers)
{
    const qb::draw::Image ok = decodeSkinBitmap(bitmap(3, 2, 0xFF102030));
    ASSERT_FALSE(ok.isNull());
    EXPECT_EQ(ok.width(), 3);
    EXPECT_EQ(ok.height(), 2);
    EXPECT_EQ(ok.color(2, 1).argb(), 0xFF102030u);

    // Each refused sample starts from a readable bitmap and spoils one thing. This one is 77 bytes
    // long where its header calls for 78.
    std::string truncated = bitmap(3, 2, 0xFF102030);
    truncated.resize(truncated.size() - 1);
    std::string compressed = bitmap(3, 2, 0xFF102030);
    compressed[30] = 1;
    std::string offsetBeyond = bitmap(3, 2, 0xFF102030);
    // Byte 11 is the second byte of the pixel offset at 10, so the offset becomes 54 + 0x7F * 256
    // = 32566, far past the 78 bytes there are.
    offsetBeyond[11] = char(0x7F);
    const std::pair<const char*, std::string> refused[] = {
        { "too short", "BM" },
        { "not a bitmap", std::string(80, 'x') },
        { "cut short", truncated },
        { "24-bit", bitmap(3, 2, 0, 24) },
        { "compressed", compressed },
        { "no width", bitmap(0, 2, 0) },
        { "pixels beyond the end", offsetBeyond },
    };
    for (const auto& [why, bytes] : refused)
        EXPECT_TRUE(decodeSkinBitmap(bytes).isNull()) << why;
}

} // namespace
