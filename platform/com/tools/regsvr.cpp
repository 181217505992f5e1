// qb318-regsvr: registers or unregisters an in-process server module by calling its own
// DllRegisterServer or DllUnregisterServer. Its exit status says what came of it
// (com/RegsvrStatus.h): a program that runs it decides by that, never by its words, which name
// paths.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "com/RegsvrStatus.h"
#include "com/com.h"
#include "osal/FileSizeLimit.h"
#include "registry/Registry.h"
#include "version/Version.h"

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    // A write past the largest file size allowed fails and is reported, not the end of the program.
    qb::osal::failWritesPastSizeLimit();
    bool unregister = false;
    const char* module = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: qb318-regsvr [-u] MODULE.so\n"
                "Registers an in-process server module in the user's registry store by calling\n"
                "its DllRegisterServer; -u unregisters it (DllUnregisterServer), leaving a class that\n"
                "another copy of the module registered. The store lives in $QB318_REGISTRY_DIR,\n"
                "else $XDG_CONFIG_HOME/qb318.\n"
                "Exit status: 0 done; 1 failed (the module could not be loaded, or its entry failed:\n"
                "a store whose lock another process held longer than $QB318_LOCK_TIMEOUT seconds,\n"
                "30 when unset, among other causes);\n"
                "2 usage; with -u, 3 the module's class is not registered, 4 it is registered to\n"
                "another module (another install's copy) or to none, and stays.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (!module && argv[i][0] != '-')
            module = argv[i];
        else
            module = nullptr, i = argc;
    }
    if (!module) {
        std::fprintf(stderr, "usage: qb318-regsvr [-u] MODULE.so\n");
        return qb::com::kRegsvrUsage;
    }
    // The module records its own path; load it by its absolute one.
    char path[PATH_MAX];
    if (!::realpath(module, path)) {
        std::fprintf(stderr, "qb318-regsvr: %s: no such file\n", module);
        return qb::com::kRegsvrFailed;
    }
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "qb318-regsvr: cannot load %s: %s\n", path, ::dlerror());
        return qb::com::kRegsvrFailed;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(handle, entryName));
    if (!entry) {
        std::fprintf(stderr, "qb318-regsvr: %s does not export %s\n", path, entryName);
        return qb::com::kRegsvrFailed;
    }
    const HRESULT hr = entry();
    if (FAILED(hr)) {
        // A class that stays registered to another install's copy of the module says so; a store
        // that could not be written (its lock held too long, say) says why.
        const std::string problem = unregister ? ComUnregisterProblem() : RegLastErrorDetail();
        std::fprintf(stderr, "qb318-regsvr: %s of %s failed: 0x%08X%s%s%s\n", entryName, path, unsigned(hr),
            problem.empty() ? "" : " (", problem.c_str(), problem.empty() ? "" : ")");
        // The outcome of the module's own unregistering (a module that made none fails).
        switch (unregister ? ComUnregisterLastOutcome() : ComUnregisterOutcome::kFailed) {
        case ComUnregisterOutcome::kNotRegistered:
            return qb::com::kRegsvrNotRegistered;
        case ComUnregisterOutcome::kRegisteredElsewhere:
            return qb::com::kRegsvrRegisteredElsewhere;
        default:
            return qb::com::kRegsvrFailed;
        }
    }
    std::printf("qb318-regsvr: %s of %s succeeded\n", entryName, path);
    return qb::com::kRegsvrDone;
}
