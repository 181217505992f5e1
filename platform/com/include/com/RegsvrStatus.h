// qb318-regsvr's exit statuses: what a program that runs it (the uninstall) decides by. Its
// messages are for people, and name paths that anyone may choose.
#pragma once

namespace qb::com {

constexpr int kRegsvrDone = 0;
// The module could not be loaded, has no such entry, or the entry failed otherwise.
constexpr int kRegsvrFailed = 1;
constexpr int kRegsvrUsage = 2;
// -u: the module's class is not registered: there was nothing to remove.
constexpr int kRegsvrNotRegistered = 3;
// -u: the class is registered to another module (another install's copy) or to none: it stays.
constexpr int kRegsvrRegisteredElsewhere = 4;

} // namespace qb::com
