/*
 * Gives a test its private temp tree and lists folder contents; SetUp records the tree in base_,
 * and TearDown deletes what base_ names.
 */
#include "KobjFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

void KobjFolder::SetUp()
{
    const char* tmp = std::getenv("QB318_TEST_TMP");
    const std::string root = tmp && *tmp ? tmp : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = root + "/osal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    folder_ = base_ + "/kobj";
    // Only the parent exists so far; folder_ itself is not created here.
    env_.set("QB318_KOBJ_DIR", folder_);
}

void KobjFolder::TearDown()
{
    std::error_code ignored;
    // Still empty when mkdtemp failed, because the ASSERT leaves SetUp before the assignment.
    if (!base_.empty())
        std::filesystem::remove_all(base_, ignored);
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
