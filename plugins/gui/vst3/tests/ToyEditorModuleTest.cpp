// The toy effect's module with its editor: a general host's scanner indexes it, and the test
// host's editor command opens the editor in a window of the editor's size and saves what the
// server shows of it, which is the editor's headless picture (nothing plays, so its
// parameters stay at their defaults).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/testsupport/GoldenImage.h"
#include "gui/testsupport/TableDemoEditor.h"
#include "sdk/draw/Image.h"
#include "testsupport/GeneralHostScan.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbServer.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const std::string kBundle = std::string(QB_TOY_EDITOR_DIR) + "/qb_toy_editor.vst3";

TEST(ToyEditorModuleTest, AGeneralHostsScannerIndexesIt)
{
    // A sanitizer build of the module needs the sanitizer runtime in the scanner first.
    expectIndexedByGeneralHost({ kBundle }, "QB318 Test Bench", 2, sanitizerPreloadEnv(QB_TOY_PRELOAD));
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
    const qb::draw::Image shot = readPng(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 360);
    EXPECT_EQ(shot.height(), 240);
    // The editor's background, not the black of a window nobody drew.
    EXPECT_NE(shot.pixel(5, 120) & 0xFFFFFFu, 0u);
    EXPECT_NE(shot.pixel(354, 230) & 0xFFFFFFu, 0u);
    const GoldenTolerance tolerance;
    EXPECT_LE(
        mismatchShare(shot, readPng(std::string(QB_GUI_TESTDATA) + "/table-demo-a.png"), tolerance.channel),
        tolerance.share);
}

TEST(ToyEditorModuleTest, AClickOnThePageButtonShowsPageB)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    TempDir dir("toy-editor-page");
    const std::string png = dir.file("page-b.png");
    const std::string click
        = std::to_string(TableDemoEditor::kPageSwitchX) + "," + std::to_string(TableDemoEditor::kPageSwitchY);
    int status = -1;
    const std::string out = runProgram({ "env", xvfb.displayVariable(), QB_TESTHOST_PROGRAM, "editor",
                                           kBundle, "--click", click, "--png", png },
        status);
    ASSERT_EQ(status, 0) << out;
    const qb::draw::Image shot = readPng(png);
    ASSERT_FALSE(shot.isNull());
    const GoldenTolerance tolerance;
    EXPECT_LE(
        mismatchShare(shot, readPng(std::string(QB_GUI_TESTDATA) + "/table-demo-b.png"), tolerance.channel),
        tolerance.share);
}

} // namespace
} // namespace qb::test
