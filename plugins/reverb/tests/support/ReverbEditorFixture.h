#pragma once
// The reverb editor of one build opened headless on a storage made as the module makes it,
// with the editor's own art, run by the editor harness on an injected clock.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/OParameterStorageBase.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/TestHostLink.h"
#include "reverb/OSReverbFactory.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbType.h"
#include "reverb/editor/OSReverbEditor.h"

namespace qb::test {

class ReverbEditorSession {
public:
    explicit ReverbEditorSession(reverb::ReverbType type, int32_t program = -1);
    ~ReverbEditorSession();
    ReverbEditorSession(const ReverbEditorSession&) = delete;
    ReverbEditorSession& operator=(const ReverbEditorSession&) = delete;

    // Opens and paints once the editor has taken the values.
    void open();
    void close();
    // Selects a preset in the storage; the editor shows it after its next tick.
    void selectProgram(int32_t program);
    // The normalized value of a parameter step.
    static float normalized(int32_t parameter, int32_t step);
    // Writes a step as the host would (storage first); the editor shows it after a tick.
    void setStep(int32_t parameter, int32_t step);
    // A window pixel as 0xRRGGBB.
    uint32_t rgb(int32_t x, int32_t y) const { return harness.pixel(x, y) & 0xFFFFFFu; }
    // Saves the window as dir/name.png; the file's path, or "" when it cannot.
    std::string save(const std::string& dir, const std::string& name) const;
    // save into the folder QB_REVERB_SHOTS names, when it is set.
    std::string shot(const std::string& name) const;

    reverb::OSReverbStorage& storage() const { return *storage_; }

    reverb::ReverbType type;
    reverb::OSReverbFactory factory;
    std::unique_ptr<reverb::OSReverbStorage> storage_;
    TestHostLink link;
    reverb::OSReverbEditor editor;
    EditorHarness harness;
};

} // namespace qb::test
