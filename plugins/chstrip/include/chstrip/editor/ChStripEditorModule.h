#pragma once
// What a channel-strip module links to show its editor: the editor maker for the factory and
// the art compiled in.

namespace qb::draw {
class ResourceTable;
}
class OEditorWrapper;
class OGuiEditor;

namespace qb::chstrip {

// A new channel-strip editor of the build (the caller owns it).
OGuiEditor* makeChStripEditor(OEditorWrapper* link, bool mono);
// The editor's images, drawn from editor.manifest at build time.
const qb::draw::ResourceTable& editorResources();
// Installs both in the module: the factory's editor maker and the module's resource table.
void installChStripEditor();

} // namespace qb::chstrip
