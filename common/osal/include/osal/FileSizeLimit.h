#pragma once
// The largest file a process may write (ulimit -f, a limit an administrator sets) ends it by
// default: the first write past it raises SIGXFSZ, whose default action ends the process with
// nothing said, what it had not yet written lost and its temporary files left behind. With the
// signal ignored the write fails with EFBIG instead, and the program's own failure path runs: the
// old file kept, the temporary file removed, the reason told ("File too large").

namespace qb::osal {

// Ignores SIGXFSZ for this process. Every program of the suite that writes files calls it first
// thing in main, before any thread starts. Programs it starts inherit the ignored signal, as
// the system passes an ignored signal on: their writes past the limit fail in the same way.
// [main-thread]
void failWritesPastSizeLimit();

} // namespace qb::osal
