// Preloaded into the application by the limits test: refuses the Nth thread Qt starts (counted
// from the first, over the process's life) as the system does when another program of the user's
// took the room the application's start had found: pthread_create answers EAGAIN. N is
// $QB318_REFUSED_QT_THREAD; every other thread starts as usual.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<int> gQtThreads { 0 };

bool startsInQtCore(void* (*start)(void*))
{
    Dl_info info {};
    return ::dladdr(reinterpret_cast<void*>(start), &info) != 0 && info.dli_fname != nullptr
        && std::strstr(info.dli_fname, "libQt6Core") != nullptr;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    static const int refused = [] {
        const char* value = std::getenv("QB318_REFUSED_QT_THREAD");
        return value ? std::atoi(value) : 0;
    }();
    if (refused > 0 && startsInQtCore(start) && gQtThreads.fetch_add(1) + 1 == refused)
        return EAGAIN;
    return next(thread, attr, start, arg);
}
