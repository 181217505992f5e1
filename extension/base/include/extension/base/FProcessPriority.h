#pragma once
// The priority class of the process. Raising it needs a privilege the process may lack; the
// answer says whether the change was made. [main-thread]

namespace Kolvarden {

class FProcessPriority {
public:
    // High (on) or normal (off) priority class.
    static bool setHighPriority(bool on);
    // Above-normal (on) or below-normal (off) class.
    static bool setAboveNormalPriority(bool on);
    // The system's priority boost switch is not available here: always false.
    static bool setPriorityBoost(bool on);
};

} // namespace Kolvarden
