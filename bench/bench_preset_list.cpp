// The effect window's preset list over a working folder of N preset files of its effect (the
// channel strip's editor from the plug-ins in "fx" beside this program, on the in-process
// memory server). open_ms: from constructing the window until it is shown and takes events
// again, what the user waits for; it must not grow with N. list_ns_per_file: until every file
// is listed, per file; flat as N grows when the list is built in linear time. Runs in a
// private folder: the user's settings are not touched.
#include <benchmark/benchmark.h>

#include "app/console/CustomComboBoxController.h"
#include "app/console/EffectEditorWindow.h"
#include "app/core/FileDialogs.h"
#include "app/core/MySettings.h"
#include "app/core/SetupData.h"
#include "bench/Percentiles.h"
#include "bench/QtBenchMain.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "testsupport/IsolatedEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace qb::app;
using Clock = std::chrono::steady_clock;

// Every strip carries its effect on unit 0.
class AllOn : public IEffectChannels {
public:
    int currentEffectType(int) const override { return 0; }
    bool isEffectOn(int) const override { return true; }
};

class Fixture {
public:
    Fixture()
        : api_(new qb::mem::MemAPI(qb::test::FakeModelService::create))
    {
        api_->initialize();
        SetupDataParts parts;
        parts.createServer = [this](IQBMemAPI*& memApi, IModelService*& model) {
            api_->QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
            api_->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
            return memApi && model;
        };
        setup_ = std::make_unique<SetupData>(nullptr, parts);
    }
    ~Fixture()
    {
        setup_.reset();
        api_->Release();
    }

    std::unique_ptr<EffectEditorWindow> open()
    {
        return std::make_unique<EffectEditorWindow>(
            setup_.get(), api_, false, 0, 0, 0, 0, 0, QRect(0, 0, 800, 10), &channels_);
    }

    // A folder of n presets of the channel strip, saved once by its window and copied; made
    // once per process.
    QString folderOf(int n)
    {
        static std::map<int, QString> folders;
        auto known = folders.find(n);
        if (known != folders.end())
            return known->second;
        const QString folder = QDir::homePath() + QStringLiteral("/presets-%1").arg(n);
        QDir().mkpath(folder);
        const QString first = folder + QStringLiteral("/Preset 0.vstpreset");
        {
            auto window = open();
            FileDialogs::setRunner([&](const FileDialogRequest&) { return first; });
            window->fileSave();
            FileDialogs::setRunner({});
        }
        QFile saved(first);
        if (!saved.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = saved.readAll();
        for (int i = 1; i < n; ++i) {
            QFile out(folder + QStringLiteral("/Preset %1.vstpreset").arg(i));
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return {};
        }
        return folders[n] = folder;
    }

private:
    IQBMemAPI* api_;
    std::unique_ptr<SetupData> setup_;
    AllOn channels_;
};

void BM_PresetListOfFolder(benchmark::State& state)
{
    const int n = int(state.range(0));
    Fixture fixture;
    const QString folder = fixture.folderOf(n);
    if (folder.isEmpty()) {
        state.SkipWithError("the preset folder could not be written");
        return;
    }
    MySettings().setValue(QStringLiteral("FX/FX0/WorkingFolder0"), folder);
    std::vector<double> openMs;
    std::vector<double> perFileNs;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto window = fixture.open();
        QApplication::processEvents();
        const auto opened = Clock::now();
        const auto deadline = start + std::chrono::seconds(600);
        while (!window->presetsListed() && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const auto listed = Clock::now();
        if (!window->presetsListed() || window->presetList()->count() != n) {
            state.SkipWithError("the preset list is not complete");
            break;
        }
        openMs.push_back(std::chrono::duration<double, std::milli>(opened - start).count());
        perFileNs.push_back(std::chrono::duration<double, std::nano>(listed - start).count() / n);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    qb::bench::reportPercentiles(state, openMs, "ms", "open");
    qb::bench::reportPercentiles(state, perFileNs, "ns", "list_per_file");
}
BENCHMARK(BM_PresetListOfFolder)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qb::test::isolateEnvironment();
    return qb::bench::runWidgetBenchmarks(argc, argv);
}
