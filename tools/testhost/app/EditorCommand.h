#pragma once
// qb318-testhost editor: opens a module's editor in an X11 window, optionally clicks into it,
// and saves what it shows as a PNG.

namespace qb::testhost {

// Arguments after "editor"; the program's exit status.
int editorCommand(int argc, char** argv);
extern const char* const kEditorUsage;

} // namespace qb::testhost
