// Points the registry store at a fresh private folder for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"

namespace qb::test {

// Members are destroyed in reverse order after the destructor body, so the folder is removed first
// and only then does env_ put QB318_REGISTRY_DIR back.
class TempRegistry {
public:
    TempRegistry()
    {
        const char* base = std::getenv("QB318_TEST_TMP");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path().string();
        // mkdtemp makes only the last folder of its path, so the root has to exist first.
        std::filesystem::create_directories(root);
        std::string pattern = (root / "registry-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed in " << root;
        // mkdtemp has written the chosen name over the six X characters in place, so pattern now
        // names the real folder.
        dir_ = pattern;
        env_.set("QB318_REGISTRY_DIR", dir_.string());
    }
    ~TempRegistry()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    ScopedEnv env_;
};

} // namespace qb::test
