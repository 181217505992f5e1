/*
 * Runs a reverb editor headless against a real parameter storage. The factory makes the storage,
 * the link hands it and the harness's input to the editor, and the harness supplies ticks and
 * painting. A change goes into the storage first; one tick then lets the editor take it and a
 * paint puts it in the pixels, so pixels read after the call show the new state.
 */
#include "support/ReverbEditorFixture.h"

#include <cstdlib>

#include "reverb/ReverbBuild.h"
#include "reverb/ReverbParameters.h"
#include "reverb/editor/ReverbArt.h"

namespace qb::test {

ReverbEditorSession::ReverbEditorSession(reverb::ReverbType t, int32_t program)
    : type(t)
    , factory(reverb::reverbBuild(t))
    , storage_(static_cast<reverb::OSReverbStorage*>(factory.createParameterStorage(nullptr, 2)))
    , link(&reverb::editorResources())
    , editor(&link, t)
    , harness(editor)
{
    // The link is constructed before the harness, so its pointers are filled in here, before
    // anything opens the editor.
    link.storage = storage_.get();
    link.input = &harness.input;
    storage_->selectProgram(program >= 0 ? program : reverb::reverbBuild(t).initialProgram);
}

ReverbEditorSession::~ReverbEditorSession()
{
    // Members are destroyed after this body, so the editor closes while the link and storage still
    // exist.
    editor.close();
}

void ReverbEditorSession::open()
{
    harness.open();
    harness.tick(1);
    harness.paint();
}

void ReverbEditorSession::close()
{
    harness.close();
}

void ReverbEditorSession::selectProgram(int32_t program)
{
    storage_->selectProgram(program);
    harness.tick(1);
    harness.paint();
}

float ReverbEditorSession::normalized(int32_t parameter, int32_t step)
{
    const ParameterDescriptor& d = reverb::reverbParameterDescriptors()[size_t(parameter)];
    return (float(step) - d.min) / (d.max - d.min);
}

void ReverbEditorSession::setStep(int32_t parameter, int32_t step)
{
    storage_->setNormalized(parameter, normalized(parameter, step));
    harness.tick(1);
    harness.paint();
}

std::string ReverbEditorSession::save(const std::string& dir, const std::string& name) const
{
    const std::string path = dir + "/" + name + ".png";
    return harness.savePng(path) ? path : "";
}

std::string ReverbEditorSession::shot(const std::string& name) const
{
    const char* dir = std::getenv("QB_REVERB_SHOTS");
    return dir != nullptr && *dir != 0 ? save(dir, name) : "";
}

} // namespace qb::test
