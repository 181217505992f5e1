// What the application needs of the system before Qt sets up, checked at its start. Qt waits for
// ever for a thread it could not start (its D-Bus connection, which the accessibility bridge
// opens at the first widget; the shared pool's, at the end of the program), and paints into
// memory it never checked it had: where a limit the user runs under leaves too little, the start
// ends with a line that names the limit instead.
#pragma once

#include <string>

namespace qb::app {

struct StartRoom {
    // The threads the shared pool may have: at least 1, at most the count asked for. 0 with a
    // problem.
    int poolThreads = 0;
    // Why the application cannot start, the limit named; empty when it can.
    std::string problem;
};

// While no other thread of the process runs. Under an address-space limit the memory allocator
// is kept from reserving space for each thread (64 MiB each, most of what the application would
// map) and the limit must leave what the application needs. Then neededThreads threads, then
// spareThreads for what starts later (the device link's, which says so itself where it cannot
// have them), then the pool's poolThreads are started, as many as can be, held at once and
// ended again, each counted off by the system before this returns: the start needs the first
// ones and one of the pool's; the pool gets what was left beside all the others. [main-thread]
StartRoom checkStartRoom(int neededThreads, int spareThreads, int poolThreads);

// The room the start found may be taken by another program of the user's before Qt starts its
// threads, and Qt goes on without one it could not start: without its X connection's reader no
// input ever comes, without the D-Bus connection's it waits for ever, before any window. From this
// call until endStartWatch, Qt's warning that it could not start a thread ends the application at
// once with status 1 and a line that names the limit (every message still reaches the handler
// before). [main-thread, before QApplication]
void watchQtThreadsAtStart();
// The window is up: a thread Qt cannot start from now on is the concern of what asked for it.
// [main-thread]
void endStartWatch();

} // namespace qb::app
