// The effect windows of a program whose plug-in folder holds modules that cannot serve: one
// that other users may change (the strip's own editor, copied with the wrong mode), a link,
// a module cut short as an interrupted copy leaves it, and the hall reverb's editor. The
// build lays the folder out beside this program (fxscan/fx).
#include "EffectWindows.h"
#include "app/core/MySettings.h"
#include "app/resources/AppResources.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qb::app;
using namespace qb::test;

struct ScanCase {
    const char* name;
    EffectWindowKind kind;
    int type; // amp model or reverb type
    std::vector<const char*> lines; // of the notice; none: the editor is shown
};

class EffectPluginScanTest : public ::testing::TestWithParam<ScanCase> {
protected:
    void SetUp() override
    {
        resources::initResources();
        MySettings().remove(QStringLiteral("FX"));
        mem_ = new qb::mem::MemAPI(FakeModelService::create);
        mem_->initialize();
        setup_ = std::make_unique<SetupData>(nullptr, serverParts(mem_));
    }
    void TearDown() override
    {
        setup_.reset();
        mem_->Release();
    }

    IQBMemAPI* mem_ = nullptr;
    UnitChannels channels_ { 0 };
    std::unique_ptr<SetupData> setup_;
};

TEST_P(EffectPluginScanTest, TheWindowNamesEveryModuleThatCouldNotServeAndWhy)
{
    const ScanCase& c = GetParam();
    if (c.kind == EffectWindowKind::kAmp)
        setup_->setChFxType(0, 1 + c.type);
    else if (c.kind == EffectWindowKind::kReverb)
        mem_->setValue(50, 0, c.type, 0, 0, false);
    const auto window = openEffectWindow(setup_.get(), mem_, c.kind, c.type, 0, &channels_);

    if (c.lines.empty()) {
        ASSERT_TRUE(window->currentEditor()) << "found past the modules that cannot serve";
        EXPECT_TRUE(!window->notice() || window->notice()->isHidden());
        return;
    }
    EXPECT_FALSE(window->currentEditor());
    ASSERT_TRUE(window->notice() && window->notice()->isVisible());
    const QString folder
        = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/fx")).absoluteFilePath();
    const QStringList shown = window->notice()->text().split(QLatin1Char('\n'));
    for (const char* line : c.lines) {
        const QString wanted = QString::fromUtf8(line).replace(QStringLiteral("FOLDER"), folder);
        EXPECT_TRUE(
            std::any_of(shown.begin(), shown.end(), [&](const QString& s) { return s.startsWith(wanted); }))
            << "wanted: " << wanted.toStdString() << "\nshown:\n"
            << window->notice()->text().toStdString();
    }
    EXPECT_TRUE(window->rect().contains(window->notice()->geometry())) << "the window holds the text";
    EXPECT_GT(window->height(), 30);
}

INSTANTIATE_TEST_SUITE_P(Folder, EffectPluginScanTest,
    ::testing::Values(ScanCase { "RefusedModules", EffectWindowKind::kStrip, 0,
                          { "No editor for Prime Zone Blending Ch.Strip can be shown.",
                              "- Open.so is not used: every user may change it.",
                              "- Link.so is not used: it is a link to another file." } },
        ScanCase { "ModuleThatFailsToLoad", EffectWindowKind::kStrip, 0, { "- Cut.so cannot be loaded: " } },
        ScanCase { "NoneMatching", EffectWindowKind::kAmp, 1,
            { "No editor for TK Heritage Crunch can be shown.",
                "None of the files in FOLDER is a usable editor for this effect." } },
        ScanCase { "MatchPastTheOthers", EffectWindowKind::kReverb, 0, {} }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
