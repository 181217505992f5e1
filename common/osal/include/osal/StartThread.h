#pragma once
// Starting a std::thread where the system may have none to give (the user's process limit, an
// address-space limit): the failure comes back as an error number for the caller to report and
// go on, never as an exception that ends the program where nothing catches it.

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace qb::osal {

namespace detail {

// 0: a thread start goes ahead; else the error number it fails with before the system is asked.
// The library's own answers 0. It is a member of its own in the library, so that a test program
// that defines it makes the starts it chooses fail, where no limit could be set so exactly.
// [any-thread]
int refusedThreadStart();

} // namespace detail

// Starts body on a new thread that thread then holds (it must hold none). 0, or the error number
// when no thread could be started (EAGAIN at the process limit or without memory for its stack,
// ENOMEM without memory for its state): thread then holds none and body never runs. [any-thread]
template <class Body> int startThread(std::thread& thread, Body&& body)
{
    if (const int refused = detail::refusedThreadStart(); refused != 0)
        return refused;
    try {
        thread = std::thread(std::forward<Body>(body));
        return 0;
    } catch (const std::system_error& failed) {
        return failed.code().value() != 0 ? failed.code().value() : EAGAIN;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

// Starts up to wanted threads that all run at once, then ends and joins them: how many could be
// started, and in *error the error number of the first that could not (0 when all started).
// [any-thread]
int threadsStartTogether(int wanted, int* error);

// Whether count threads can run at once now: they are started and joined. 0, or the error
// number. For a step that starts threads through a library that ends the program where it
// cannot (GLib's, under the text layout the editors draw with); the system keeps the stacks of
// threads that ended for the next ones. Under an address-space limit, the step's own mappings
// made before its threads start (roomBeside bytes) must fit beside their stacks too, else
// EAGAIN, as the system answers a thread whose stack it cannot map. [any-thread]
int threadStartsNow(int count = 1, std::size_t roomBeside = 0);

// The stack a new thread gets (ulimit -s, as the process started). [any-thread]
std::size_t threadStackSize();

// "no thread could be started for PURPOSE (the system's words for error)", for a message that
// says what could not be done. [any-thread]
std::string threadStartFailure(const std::string& purpose, int error);

} // namespace qb::osal
