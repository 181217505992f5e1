// Test program for the single-instance tests, in two roles:
//   qb_instance_probe [--chdir DIR] [ARG...]
//     a second instance of the application over ARG..., started in DIR when given;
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
        std::puts("usage: qb_instance_probe [--chdir DIR] [ARG...]\n"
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
        return qb::app::runSecondInstance(argc - 2, argv + 2);
    }
    return qb::app::runSecondInstance(argc, argv);
}
