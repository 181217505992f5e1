// A private temporary folder for one test, removed with everything in it at destruction.
#pragma once

#include "testsupport/OtherUser.h"

#include <string>

namespace qb::test {

class TempDir {
public:
    // Under $QB318_TEST_TMP when socket paths inside it stay short enough, else under /tmp.
    explicit TempDir(const std::string& prefix);
    // A folder that user can reach and read (mode 0755; only the tests may write it), for what a
    // program the test runs as that user needs: under $QB318_TEST_TMP where the user can reach
    // that, else under /tmp (a checkout may lie below a folder of its owner's alone). Where the
    // user can reach neither, path() is empty and error() says why.
    TempDir(const std::string& prefix, const OtherUser& user);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Why path() is empty.
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

} // namespace qb::test
