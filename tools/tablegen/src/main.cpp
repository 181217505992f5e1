// qb318-tablegen: writes the placeholder constant tables of the effects into a folder
// (plugins/data in the tree). Usage: qb318-tablegen --out DIR [--family NAME]... | --list
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "TableRegistry.h"
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "version/Version.h"

namespace {

// Returns 2 so that main can pass it straight on: a wrong command line ends with 2, a failure in
// the work itself with 1.
int usage()
{
    std::fprintf(stderr, "usage: qb318-tablegen --out DIR [--family NAME]... | --list\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    std::string outDir;
    std::set<std::string> only;
    bool list = false;
    // An option that takes a value matches only when another argument follows it, so a trailing
    // "--out" falls through to usage() instead of reading past argv.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--family") && i + 1 < argc) {
            only.insert(argv[++i]);
        } else if (!std::strcmp(argv[i], "--list")) {
            list = true;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("usage: qb318-tablegen --out DIR [--family NAME]... | --list\n"
                        "Writes the effects' placeholder constant tables into DIR (plugins/data), all\n"
                        "families or the named ones; --list names the tables.\n");
            return 0;
        } else {
            return usage();
        }
    }
    // --list writes nothing and so needs no folder; without --out its lines show "." in place of
    // one.
    if (outDir.empty() && !list) {
        return usage();
    }
    std::error_code ec;
    if (!list) {
        std::filesystem::create_directories(outDir, ec);
        // ec decides, not the return value: create_directories returns false for a folder that
        // already exists, which is no error.
        if (ec) {
            std::fprintf(
                stderr, "qb318-tablegen: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
            return 1;
        }
    }
    // File names taken so far, across families. A second table with the same name is reported and
    // skipped, so the first one's text stays in place.
    std::set<std::string> written;
    int status = 0;
    for (const auto& family : qb::tablegen::families()) {
        // An empty set means that no --family was given, and then no family is skipped.
        if (!only.empty() && !only.count(family.name)) {
            continue;
        }
        for (const auto builder : family.builders) {
            const auto table = builder();
            if (list) {
                std::printf("%s %s/%s.txt %zu rows\n", family.name.c_str(),
                    outDir.empty() ? "." : outDir.c_str(), table.file.c_str(), table.rows.size());
                continue;
            }
            const auto rendered = qb::tablegen::renderTable(table);
            // A malformed table does not end the run: status keeps the 1 while the remaining
            // tables are still built and written.
            if (!rendered.error.empty()) {
                std::fprintf(stderr, "qb318-tablegen: %s\n", rendered.error.c_str());
                status = 1;
                continue;
            }
            if (!written.insert(table.file).second) {
                std::fprintf(stderr, "qb318-tablegen: %s is built twice\n", table.file.c_str());
                status = 1;
                continue;
            }
            const auto path = std::filesystem::path(outDir) / (table.file + ".txt");
            // An empty string means the file was written; other text is the reason it was not.
            if (const std::string error = qb::osal::writeOutputFile(path.string(), rendered.text);
                !error.empty()) {
                std::fprintf(stderr, "qb318-tablegen: %s\n", error.c_str());
                status = 1;
            }
        }
    }
    return status;
}
