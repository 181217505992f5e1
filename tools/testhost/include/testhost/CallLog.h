#pragma once
// The record of every call between the host and the modules it runs: the calls a module
// makes into the host's services and the callbacks the host makes into the module, one line
// each, in order. Objects appear as "#n", numbered by first appearance, so that a log reads
// the same on every run. [any-thread]

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qb::testhost {

class CallLog {
public:
    void add(std::string line);
    // "#n" for the object at this address; null is "null".
    std::string label(const void* object);

    std::vector<std::string> lines() const;
    // The lines that start with prefix, in order.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
    size_t count(const std::string& line) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::map<const void*, int> labels_;
};

} // namespace qb::testhost
