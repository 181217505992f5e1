/*
 * Publishes one table of editor callbacks through an atomic pointer that starts at, and on null
 * goes back to, a table of do-nothing entries.
 */
#include "framework/vst3/EditorOperations.h"

#include <atomic>

namespace qb::framework::vst3 {

namespace {

const EditorOperations kNone = {
    [](OGuiEditor*) { return false; },
    [](OGuiEditor*, int32_t*, int32_t*) { return false; },
    [](OGuiEditor*, int32_t, int32_t) { return false; },
    [](OGuiEditor*) {},
    [](OGuiEditor*, int32_t, void*) { return false; },
    [](OGuiEditor*, int32_t, void*) { return false; },
};

std::atomic<const EditorOperations*> gOperations { &kNone };

} // namespace

// Keeps the pointer and not a copy, so ops must outlive its use.
void setEditorOperations(const EditorOperations* ops)
{
    gOperations.store(ops != nullptr ? ops : &kNone);
}

const EditorOperations& editorOperations()
{
    return *gOperations.load();
}

} // namespace qb::framework::vst3
