// Test program for the single-instance tests, in two roles:
//   qb_instance_probe [--chdir DIR] [--program EXECUTABLE] [ARG...]
//     a second instance of EXECUTABLE (default: this program) over ARG..., started in DIR when
//     given, with its standard error on its standard output; its status is the second
//     instance's;
//   qb_instance_probe --hold-lock EXECUTABLE
//     takes the instance lock of EXECUTABLE, prints "first" or "second" and holds it until
//     its standard input ends.

#include "app/core/SingleInstance.h"

#include <QFile>

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("usage: qb_instance_probe [--chdir DIR] [--program EXECUTABLE] [ARG...]\n"
                  "       qb_instance_probe --hold-lock EXECUTABLE");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
        const qb::app::InstanceLock lock(QFile::decodeName(argv[2]));
        std::puts(lock.isSecondInstance() ? "second" : "first");
        std::fflush(stdout);
        while (std::getchar() != EOF) { }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--chdir") == 0) {
        if (chdir(argv[2]) != 0)
            return 2;
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    QString program = qb::app::runningExecutable();
    if (argc >= 3 && std::strcmp(argv[1], "--program") == 0) {
        program = QFile::decodeName(argv[2]);
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
        return 2;
    return qb::app::runSecondInstance(argc, argv, program);
}
