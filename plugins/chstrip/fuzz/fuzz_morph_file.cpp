// A morph-data file as the scan finds it: the bytes written to a ".pzqx" file in a folder of
// its own, scanned, then sent (the device writes built from it) and loaded into an effect's
// slots and morphed. Whatever the file holds, nothing reads past what was read from it and
// every parameter the morph sets stays normalized.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "chstrip/ChStripParameters.h"
#include "chstrip/MorphBlock.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripFactory.h"
#include "chstrip/PZBX_Manager.h"

namespace {

using namespace qb::chstrip;

// A folder of this process's own, removed at exit.
struct Folder {
    std::string path;
    Folder()
    {
        // TMPDIR may name a folder that is not there.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        const auto dir = base / ("qb-fuzz-pzbx-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Set");
        path = dir.string();
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& root()
{
    static const Folder folder;
    return folder.path;
}

OChannel_StripEffect& effect()
{
    static OChannel_StripFactory factory(false, "/nonexistent/PZBX");
    static OChannel_StripEffect* instance = [] {
        auto* e = static_cast<OChannel_StripEffect*>(factory.createEffect(nullptr));
        factory.createParameterStorage(e, 2);
        return e;
    }();
    return *instance;
}

// Builds the device writes the way the storage would send them.
class BuildingOwner : public PZBX_Owner {
public:
    void readMorphName(MorphName& name) override { name = morphName("Fuzz"); }
    void readMorphId(std::array<uint8_t, 4>& id) override { id = {}; }
    int32_t sendMorphBlock(const char* name, const uint8_t* block, int64_t size) override
    {
        MorphWrites writes {};
        return buildMorphParameterWrites(name, block, size, 3, writes);
    }
};

} // namespace

// The module's factory, as a module defines it.
OWqzFactory* newPluginFactory()
{
    return new OChannel_StripFactory(false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) {
        return 0;
    }
    {
        std::ofstream out(root() + "/Set/Fuzz.pzqx", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    BuildingOwner owner;
    PZBX_Manager manager(&owner, root());
    manager.rebuild();
    PZBX_Data* found = manager.findDeviceSelection();
    if (!found) {
        if (size != 0) {
            std::abort(); // only an empty file is not a data set
        }
        return 0;
    }
    if (found->getSize() > 513) {
        std::abort();
    }
    manager.setSelection(found);
    manager.sendSelection();
    effect().loadMorphBlock(found->getHandle(), found->getSize());
    for (int32_t m = 0; m <= 120; m += 7) {
        effect().applyMorph(kMorph, float(m) / 120.0f);
    }
    for (int32_t i = 0; i < kParamCount; ++i) {
        const float v = effect().getNormalized(i);
        if (!(v >= 0.0f && v <= 1.0f)) {
            std::abort();
        }
    }
    return 0;
}
