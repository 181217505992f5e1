#pragma once
// The reverb editor's images, drawn at build time from plugins/reverb/editor.manifest; a
// binary that links them also has them as its module resources. [any-thread]

#include "sdk/draw/ResourceTable.h"

namespace qb::reverb {

const qb::draw::ResourceTable& editorResources();

} // namespace qb::reverb
