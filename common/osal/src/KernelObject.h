#pragma once
// One handle on the state of an event or mutex: a file in the user's object folder mapped
// shared (named), or a heap block (unnamed). Every handle on a named object holds a
// shared flock on its file; the handle that finds no other holder starts from a fresh
// state, and the last one to close removes the file.

#include <pthread.h>

#include <cstdint>
#include <string>

namespace qb::osal::detail {

enum class KobjKind : std::uint32_t { Event = 1, Mutex = 2 };

// Waiters per process, so that waits of a process that died can be forgotten.
struct WaiterSlot {
    std::int32_t pid;
    std::uint32_t count;
};
inline constexpr int kWaiterSlots = 16;

struct EventState {
    pthread_mutex_t lock; // guards the fields below
    std::uint32_t seq; // futex word, bumped by every set
    std::uint32_t manual;
    std::uint32_t signalled;
    std::uint32_t waiters;
    std::uint32_t tokens; // automatic reset: releases granted to current waiters
    std::uint32_t generation; // manual reset: count of sets
    WaiterSlot slots[kWaiterSlots];
};

struct MutexState {
    pthread_mutex_t lock; // robust, recursive
};

struct SharedObject {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t kind;
    std::uint32_t reserved;
    union {
        EventState event;
        MutexState mutex;
    };
};

struct Mapping;

class KernelObject {
public:
    // Fills a fresh, zeroed object; shared tells whether other processes may map it.
    using InitFn = void (*)(SharedObject& object, bool shared, void* context);

    KernelObject() = default;
    ~KernelObject() { detach(); }
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // Detaches first. A null or empty name gives a process-local object. With
    // mayCreate false only an object that some handle keeps alive is opened.
    // False on a bad name, an unusable folder or an object of another kind.
    bool attach(const char* name, KobjKind kind, bool mayCreate, InitFn init, void* context);
    void detach();

    SharedObject* object() const { return object_; }
    bool shared() const { return fd_ >= 0; }

private:
    bool attachNamed(const std::string& file, KobjKind kind, bool mayCreate, InitFn init, void* context);

    SharedObject* object_ = nullptr;
    Mapping* mapping_ = nullptr;
    int dirFd_ = -1;
    int fd_ = -1;
    std::string file_;
};

// File name of a named object inside the folder; empty when the name is too long.
std::string objectFileName(const char* name);

} // namespace qb::osal::detail
