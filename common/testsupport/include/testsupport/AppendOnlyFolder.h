// A folder that takes new names but lets none go (append-only, `chattr +a`) while the object
// lives: a file made there can be neither renamed nor removed. It takes root and a file system
// that has the attribute (ok() tells).
#pragma once

#include <string>

namespace qb::test {

class AppendOnlyFolder {
public:
    explicit AppendOnlyFolder(const std::string& path);
    ~AppendOnlyFolder();
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

} // namespace qb::test
