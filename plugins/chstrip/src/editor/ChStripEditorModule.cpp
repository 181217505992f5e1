/*
 * Connects the editor to the plugin: installing it registers a maker that creates one editor per
 * call, and sets the module's drawing resources.
 */
#include "chstrip/editor/ChStripEditorModule.h"

#include "chstrip/OChannel_StripFactory.h"
#include "chstrip/editor/OChannel_StripEditor.h"
#include "sdk/draw/ResourceTable.h"

namespace qb::chstrip {

OGuiEditor* makeChStripEditor(OEditorWrapper* link, bool mono)
{
    return new OChannel_StripEditor(link, mono);
}

void installChStripEditor()
{
    OChannel_StripFactory::setEditorMaker(&makeChStripEditor);
    qb::draw::setModuleResources(&editorResources());
}

} // namespace qb::chstrip
