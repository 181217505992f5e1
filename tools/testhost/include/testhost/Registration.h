#pragma once
// Registration and removal in a service's DispatchList, answered and logged the same way by
// every service: kResultOk, kResultFalse when already (or not) registered, kInvalidArgument
// for null. [any-thread]

#include <string>

#include "sdk/base/Types.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"

namespace qb::testhost {

template <class T>
Kolvarden::tresult registerIn(DispatchList<T*>& list, T* item, CallLog& log, const char* op)
{
    Kolvarden::tresult r = !item ? Kolvarden::kInvalidArgument
        : list.add(item)         ? Kolvarden::kResultOk
                                 : Kolvarden::kResultFalse;
    log.add(std::string(op) + " " + log.label(item) + " -> " + std::to_string(r));
    return r;
}

template <class T>
Kolvarden::tresult unregisterFrom(DispatchList<T*>& list, T* item, CallLog& log, const char* op)
{
    Kolvarden::tresult r = list.remove(item) ? Kolvarden::kResultOk : Kolvarden::kResultFalse;
    log.add(std::string(op) + " " + log.label(item) + " -> " + std::to_string(r));
    return r;
}

} // namespace qb::testhost
