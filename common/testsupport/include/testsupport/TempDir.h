// A private temporary folder for one test, removed with everything in it at destruction.
#pragma once

#include <string>

namespace qb::test {

class TempDir {
public:
    // Under $QB318_TEST_TMP when socket paths inside it stay short enough, else under /tmp.
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace qb::test
