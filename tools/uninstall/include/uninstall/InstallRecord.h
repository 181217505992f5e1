// The install's record (share/qb318/installed-files.txt), as the uninstaller reads it: one path
// a line, relative to the prefix; a folder the install made ends with "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb::uninstall {

// The components of a path of the record (a folder's without its trailing "/"); empty when it is
// no plain path below the prefix: absolute, with an empty, "." or ".." component, or holding a
// control byte (0x00-0x1F, 0x7F: NUL among them). No component holds a "/", so each is the very
// name its C string gives the system.
std::vector<std::string> recordComponents(std::string_view path);

struct InstallRecord {
    // Each path's components, as recordComponents gives them.
    std::vector<std::vector<std::string>> files; // but for the record and the uninstaller
    std::vector<std::vector<std::string>> folders; // the deepest first
    std::vector<std::string> strays; // lines that are no path below the prefix, as they stand
    bool listsUninstaller = false;
    bool listsItself = false;
    // Whether it is a record of the suite's install, which always lists both: another program's
    // list of files in its place (a folder renamed to the record's) is not.
    bool suitesOwn() const { return listsUninstaller && listsItself; }
};

// Reads the record's text; recordPath and uninstallerPath are the paths of the record itself and
// of the uninstaller, which the uninstaller removes last. Empty lines are passed over. Never fails.
InstallRecord parseInstallRecord(
    std::string_view text, std::string_view recordPath, std::string_view uninstallerPath);

} // namespace qb::uninstall
