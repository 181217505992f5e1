// qb318-reverb-editor-shot OUTDIR: the reverb editor of each build drawn offscreen with each
// preset, and the hall's with the parameter box closed and with the about box, as PNGs for a
// person to look at.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "osal/FileSizeLimit.h"
#include "reverb/OSReverbFactory.h"
#include "reverb/ReverbBuild.h"
#include "reverb/ReverbParameters.h"
#include "support/ReverbEditorFixture.h"
#include "version/Version.h"

// The framework asks every binary for its module factory; the pictures make their own.
OWqzFactory* newPluginFactory()
{
    return new qb::reverb::OSReverbFactory(qb::reverb::reverbBuild(qb::reverb::ReverbType::kHall));
}

namespace {

using namespace qb::reverb;

constexpr const char* kUsage
    = "usage: qb318-reverb-editor-shot OUTDIR\n"
      "  saves the hall, room and plate editors with each preset, and the hall editor with\n"
      "  its parameter box closed and with its about box, as PNG files in OUTDIR\n";

std::string fileName(const char* type, const char* preset)
{
    std::string name = std::string(type) + "-" + preset;
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option it does not know is no file name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int saved = 0;
    int failed = 0;
    const auto save = [&](const qb::test::ReverbEditorSession& s, const std::string& name) {
        std::string error;
        if (s.harness.savePng(dir + "/" + name + ".png", &error)) {
            ++saved;
        } else {
            std::fprintf(stderr, "qb318-reverb-editor-shot: %s\n", error.c_str());
            ++failed;
        }
    };
    const char* names[] = { "hall", "room", "plate" };
    for (const ReverbType type : { ReverbType::kHall, ReverbType::kRoom, ReverbType::kPlate }) {
        for (int32_t p = 0; p < kReverbProgramCount; ++p) {
            qb::test::ReverbEditorSession s(type, p);
            s.open();
            save(s, fileName(names[int(type)], reverbProgramDescriptors()[size_t(p)].name));
        }
    }
    qb::test::ReverbEditorSession s(ReverbType::kHall, 0);
    s.open();
    s.editor.setParameterBoxOpen(false);
    s.editor.setZoomStep(6);
    s.harness.tick(1);
    s.harness.paint();
    save(s, "hall-box-closed-10s");
    s.harness.click({ 44, 13 });
    s.harness.tick(1);
    s.harness.paint();
    save(s, "hall-about");
    std::printf("%d pictures in %s\n", saved, dir.c_str());
    if (failed != 0)
        std::fprintf(stderr, "qb318-reverb-editor-shot: %d pictures could not be saved\n", failed);
    return failed == 0 ? 0 : 1;
}
