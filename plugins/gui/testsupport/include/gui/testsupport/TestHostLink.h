#pragma once
// The host link of an editor under test: it answers the editor's property queries from its
// fields, records parameter writes, commits, resizes and bitmap requests, loads bitmaps from
// a resource table, and gives the editor a tip window that records what it is told.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/platform/ORect.h"
#include "gui/testsupport/ScriptedWidgetImps.h"
#include "gui/widgets/OEditorWrapper.h"

class OParameterStorageBase;
class OVuBuffer;

namespace qb::draw {
class ResourceTable;
}

namespace qb::test {

struct FakeInput;

// What the editor's tip windows were told; outlives them.
struct TooltipRecord {
    int32_t windowsMade = 0;
    int32_t windowsAlive = 0;
    std::string firstText;
    ORect rect;
    std::string text;
    int32_t pops = 0;
    // A tip shows a non-empty text while the pointer rests in its rectangle.
    bool wouldShowText() const { return windowsAlive > 0 && !text.empty(); }
};

class TestHostLink : public OEditorWrapper {
public:
    // Bitmaps come from the table; without one they are named images without pixels.
    explicit TestHostLink(const qb::draw::ResourceTable* resources = nullptr)
        : resources_(resources)
    {
    }

    bool editorRequest(int32_t kind, void* data) override;
    // Always answers the storage (2) and meter buffer (3); the others when set.
    bool getProperty(int32_t kind, void* out) override;
    // Recorded, and written into the storage as the controller would.
    void editParameter(int32_t index, float value) override;
    void commitParameter(int32_t index) override { commits.push_back(index); }
    void resizeEditor(int32_t width, int32_t height) override { resizes.push_back({ width, height }); }
    OBitmapImp* createBitmapImp(const char* name) override;
    // Null while noTipWindow is set.
    OTooltipImp* createTooltipImp() override;
    // A drawn field whose focus goes into field.
    OTextEditImp* createTextEditImp() override;
    // A popup that answers from menu.
    OMatrixMenuImp* createMatrixMenuImp() override;
    // On input while it is set, else null.
    OEventImp* createEventImp() override;

    OParameterStorageBase* storage = nullptr;
    OVuBuffer* vuBuffer = nullptr;
    std::optional<double> sampleRate;
    std::optional<int32_t> blockSize;
    std::optional<bool> bypass;
    std::optional<int32_t> meterOffset;
    bool requestAnswer = false;
    bool noTipWindow = false;
    bool tipWindowRefusesTool = false;

    struct Edit {
        int32_t index;
        float value;
        friend bool operator==(const Edit&, const Edit&) = default;
    };
    std::vector<Edit> edits;
    std::vector<int32_t> commits;
    std::vector<std::pair<int32_t, int32_t>> resizes;
    std::vector<std::string> bitmapRequests;
    std::vector<int32_t> requests;
    TooltipRecord tooltip;
    FieldRecord field;
    MenuScript menu;
    FakeInput* input = nullptr;

private:
    const qb::draw::ResourceTable* resources_;
};

} // namespace qb::test
