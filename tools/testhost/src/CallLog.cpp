/*
 * Collects lines about calls and gives objects short names to use in them. One mutex guards both
 * lines and labels, so several threads can log together; readers get copies.
 */
#include "testhost/CallLog.h"

#include <algorithm>

namespace qb::testhost {

void CallLog::add(std::string line)
{
    std::lock_guard guard(mutex_);
    lines_.push_back(std::move(line));
}

std::string CallLog::label(const void* object)
{
    if (!object)
        return "null";
    std::lock_guard guard(mutex_);
    // Numbers follow the order of first sight: the first object is #1, and asking again gives the
    // same label until clear, after which numbering restarts at 1.
    auto [it, inserted] = labels_.try_emplace(object, int(labels_.size()) + 1);
    return "#" + std::to_string(it->second);
}

std::vector<std::string> CallLog::lines() const
{
    std::lock_guard guard(mutex_);
    return lines_;
}

std::vector<std::string> CallLog::linesStartingWith(const std::string& prefix) const
{
    std::lock_guard guard(mutex_);
    std::vector<std::string> out;
    for (const std::string& l : lines_)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

size_t CallLog::count(const std::string& line) const
{
    std::lock_guard guard(mutex_);
    return size_t(std::count(lines_.begin(), lines_.end(), line));
}

void CallLog::clear()
{
    std::lock_guard guard(mutex_);
    lines_.clear();
    labels_.clear();
}

} // namespace qb::testhost
