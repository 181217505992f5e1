// The toy effect's module with its editor: a general host's scanner indexes it, and the test
// host's editor command opens the editor in a window of the editor's size and saves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/draw/Image.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const std::string kBundle = std::string(QB_TOY_EDITOR_DIR) + "/qb_toy_editor.vst3";

TEST(ToyEditorModuleTest, AGeneralHostsScannerIndexesIt)
{
    const std::string scanner = "/usr/lib/ardour7/ardour-vst3-scanner";
    if (!fs::exists(scanner))
        GTEST_SKIP() << scanner << " is missing: install Debian's ardour package (scripts/setup-deps)";
    TempDir home("toy-editor-scan");
    std::vector<std::string> argv = { "env", "HOME=" + home.path(), "XDG_CACHE_HOME=" + home.file("cache"),
        "XDG_CONFIG_HOME=" + home.file("config"), "LD_LIBRARY_PATH=/usr/lib/ardour7" };
    // A sanitizer build of the module needs the sanitizer runtime in the scanner first.
    const std::string preload = QB_TOY_PRELOAD;
    if (!preload.empty()) {
        argv.push_back("LD_PRELOAD=" + preload);
        argv.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    for (const std::string& arg : { scanner, std::string("-v"), std::string("-f"), kBundle })
        argv.push_back(arg);
    int status = -1;
    const std::string out = runProgram(argv, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Class count: 2"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

TEST(ToyEditorModuleTest, TheTestHostSavesTheEditorAsAPng)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    TempDir dir("toy-editor-png");
    const std::string png = dir.file("editor.png");
    int status = -1;
    const std::string out = runProgram(
        { "env", xvfb.displayVariable(), QB_TESTHOST_PROGRAM, "editor", kBundle, "--png", png }, status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("resizeView 360x240\n"), std::string::npos) << out;
    std::ifstream file(png, std::ios::binary);
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const qb::draw::Image shot = qb::draw::Image::decodePng(bytes);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 360);
    EXPECT_EQ(shot.height(), 240);
    // The editor's background, not the black of a window nobody drew.
    EXPECT_NE(shot.pixel(5, 120) & 0xFFFFFFu, 0u);
    EXPECT_NE(shot.pixel(354, 230) & 0xFFFFFFu, 0u);
}

} // namespace
} // namespace qb::test
