// Lists the preset files of folders on a thread of its own, so that a folder of any size never
// holds up the window that shows them. The folders are read one after the other in the order
// asked for: every regular file of the folder named "*.vstpreset" (in any case) whose class id
// is one of the ids given, in the folder's order. Hidden files, pipes and devices (never waited
// on) and the temporary files of a save under way or interrupted ("*.vstpreset.PID-N.tmp") are
// not presets. Each file is read once: the time grows with the folder's size alone. Results
// reach the caller in batches on the thread that made the scanner. The thread starts with the
// first folder asked for. [main-thread]
#pragma once

#include "fxeditors/IQBEffect.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QObject;

namespace qb::app {

struct ScannedPreset {
    // Both as decodeFileName gives them: a name that is no UTF-8 keeps its bytes.
    QString path; // folder + "/" + the file's name
    QString identity; // the canonical path: one file under any of its names
};

class PresetScanner {
public:
    using Batch = std::vector<ScannedPreset>;
    using Deliver = std::function<void(const Batch&)>;

    PresetScanner();
    // Stops the folder being read and joins the thread; nothing is delivered after.
    ~PresetScanner();
    PresetScanner(const PresetScanner&) = delete;
    PresetScanner& operator=(const PresetScanner&) = delete;

    // Reads folder after the folders asked for before; deliver gets its presets in batches,
    // on this thread from its event loop. A folder that cannot be read delivers nothing. 0, or
    // the error number when no thread could be started to read it (EAGAIN at the user's process
    // limit or without memory for its stack): nothing of it is then delivered, and the next
    // folder asked for tries again.
    int scan(const QString& folder, const QList<QBClassId>& ids, Deliver deliver);
    // Forgets every folder asked for: nothing more of them is delivered.
    void cancel();
    // Every folder asked for since the last cancel has been read and delivered.
    bool idle() const { return pending_.empty(); }

private:
    // What crosses between the threads holds no Qt type: Qt's shared data and event queue
    // synchronise in ways the thread sanitizer cannot follow.
    using ClassId = std::array<std::uint8_t, 16>;
    struct Job {
        unsigned number;
        unsigned generation;
        std::string folder;
        std::vector<ClassId> ids;
    };
    struct Found {
        unsigned number;
        unsigned generation;
        std::vector<std::pair<std::string, std::string>> presets; // path, identity
        bool last;
    };
    struct Pending {
        unsigned number;
        Deliver deliver;
    };

    // On the scanner's own thread.
    void run();
    void read(const Job& job);
    void hand(const Job& job, std::vector<std::pair<std::string, std::string>> presets, bool last);
    void wake(); // lock held
    // On the thread that made the scanner: hands what was found to the callers.
    void deliverFound();

    std::unique_ptr<QObject> context_; // receives the wake-ups; gone with the scanner
    std::deque<Pending> pending_; // the folders asked for and not yet delivered whole
    unsigned lastNumber_ = 0;
    std::atomic<unsigned> generation_ { 0 };
    std::mutex mutex_;
    std::condition_variable workToDo_;
    std::deque<Job> jobs_; // lock held
    std::vector<Found> found_; // lock held
    bool wakePending_ = false; // lock held
    bool stop_ = false; // lock held
    std::thread thread_; // none before the first folder, nor while none could be started
};

} // namespace qb::app
