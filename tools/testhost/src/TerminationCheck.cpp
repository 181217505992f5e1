/*
 * Answers mayTerminate from the stored answer_, read once so that log and result agree.
 */
#include "testhost/TerminationCheck.h"

namespace qb::testhost {

using namespace Kolvarden;

TBool TerminationCheck::mayTerminate()
{
    bool yes = answer_;
    log_->add(std::string("termination.mayTerminate -> ") + (yes ? "1" : "0"));
    return yes ? 1 : 0;
}

} // namespace qb::testhost
