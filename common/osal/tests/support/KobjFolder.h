#pragma once
// Gives each test its own object folder (QB318_KOBJ_DIR) below the test temp folder, so
// tests running in parallel never share a named object; removes it afterwards.

#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"

#include <string>
#include <vector>

class KobjFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string base_; // private temp folder of the test
    std::string folder_; // the object folder inside it
    qb::test::ScopedEnv env_;
};

// Names of the files in a folder, sorted.
std::vector<std::string> listFolder(const std::string& path);
