#include "app/console/PresetScanner.h"

#include "app/core/RegularFile.h"
#include "osal/RegularFile.h"
#include "osal/StartThread.h"
#include "sdk/vst/FileStream.h"
#include "sdk/vst/PresetFile.h"

#include <QObject>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <pthread.h>
#include <strings.h>

#include <dirent.h>
#include <unistd.h>

namespace qb::app {

namespace {

// Presets found are handed over this many at a time: few enough events for a large folder,
// soon enough for the first entries to show.
constexpr std::size_t kBatchSize = 256;

bool isPresetName(const char* name)
{
    static constexpr char kSuffix[] = ".vstpreset";
    const std::size_t length = std::strlen(name);
    const std::size_t suffix = sizeof kSuffix - 1;
    return name[0] != '.' && length > suffix && ::strcasecmp(name + length - suffix, kSuffix) == 0;
}

// The class id of the preset file at path; nothing when it is no regular file (a link to one
// counts) or its chunk list cannot be read. Opened without waiting, so that a pipe or a device
// put there never holds up the scan.
std::optional<Kolvarden::FUID> presetClassId(const char* path)
{
    const int fd = qb::osal::openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return std::nullopt;
    }
    Kolvarden::Vst::FileStream* stream = Kolvarden::Vst::FileStream::adopt(file);
    std::optional<Kolvarden::FUID> id;
    {
        Kolvarden::Vst::PresetFile preset(stream);
        if (preset.readChunkList())
            id = preset.classId();
    }
    stream->release();
    return id;
}

} // namespace

PresetScanner::PresetScanner()
    : context_(std::make_unique<QObject>())
{
}

PresetScanner::~PresetScanner()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ++generation_;
    }
    workToDo_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // A wake-up posted and not yet delivered goes with its receiver.
    context_.reset();
}

int PresetScanner::scan(const QString& folder, const QList<QBClassId>& ids, Deliver deliver)
{
    // The thread starts with the first folder asked for, and again with the next after it could
    // not: the system may give later what it could not give then.
    if (!thread_.joinable())
        if (const int error = qb::osal::startThread(thread_, [this] { run(); }); error != 0)
            return error;
    Job job { ++lastNumber_, generation_.load(), encodeFileName(folder).toStdString(), {} };
    for (const QBClassId& id : ids) {
        ClassId bytes;
        std::memcpy(bytes.data(), id.bytes, bytes.size());
        job.ids.push_back(bytes);
    }
    pending_.push_back({ job.number, std::move(deliver) });
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    workToDo_.notify_all();
    return 0;
}

void PresetScanner::cancel()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    jobs_.clear();
    found_.clear();
    pending_.clear();
}

void PresetScanner::run()
{
    pthread_setname_np(pthread_self(), "qb318-presets");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            workToDo_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Out of memory for a folder's list (an address-space limit): the folder ends with what
        // was handed over, and the thread goes on with the next; an exception would end the
        // program.
        try {
            read(job);
        } catch (const std::bad_alloc&) {
            try {
                hand(job, {}, true);
            } catch (const std::bad_alloc&) {
                // Not even its end: the folder stays asked for, with what was handed over.
            }
        }
    }
}

void PresetScanner::read(const Job& job)
{
    std::vector<std::pair<std::string, std::string>> presets;
    if (DIR* dir = ::opendir(job.folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (generation_ != job.generation)
                break;
            if (!isPresetName(entry->d_name))
                continue;
            const std::string path = job.folder + '/' + entry->d_name;
            const std::optional<Kolvarden::FUID> classId = presetClassId(path.c_str());
            if (!classId)
                continue;
            for (const ClassId& id : job.ids) {
                if (*classId == Kolvarden::FUID(reinterpret_cast<const Kolvarden::int8*>(id.data()))) {
                    char resolved[PATH_MAX];
                    presets.emplace_back(path, ::realpath(path.c_str(), resolved) ? resolved : path);
                    break;
                }
            }
            if (presets.size() >= kBatchSize)
                hand(job, std::exchange(presets, {}), false);
        }
        ::closedir(dir);
    }
    hand(job, std::move(presets), true);
}

// Does nothing but hand over under the lock and post the wake-up (through a call of its own),
// so that the thread sanitizer's suppressions can name it: the wake-up reaches the receiver's
// thread through Qt's event queue, whose lock the sanitizer cannot see.
void PresetScanner::hand(const Job& job, std::vector<std::pair<std::string, std::string>> presets, bool last)
{
    std::lock_guard lock(mutex_);
    found_.push_back({ job.number, job.generation, std::move(presets), last });
    if (!std::exchange(wakePending_, true))
        wake();
}

// Out of line: the sanitizer names a function by the calls it makes.
__attribute__((noinline)) void PresetScanner::wake()
{
    QMetaObject::invokeMethod(
        context_.get(), [this] { deliverFound(); }, Qt::QueuedConnection);
}

void PresetScanner::deliverFound()
{
    std::vector<Found> found;
    {
        std::lock_guard lock(mutex_);
        found.swap(found_);
        wakePending_ = false;
    }
    for (Found& part : found) {
        // Found before a cancel, or for a folder no longer asked for.
        if (part.generation != generation_ || pending_.empty() || pending_.front().number != part.number)
            continue;
        Batch batch;
        batch.reserve(part.presets.size());
        // Names that are no UTF-8 keep their bytes, so that choosing one opens its file.
        for (const auto& [path, identity] : part.presets)
            batch.push_back({ decodeFileName(QByteArray::fromStdString(path)),
                decodeFileName(QByteArray::fromStdString(identity)) });
        // The callback may cancel, which empties the list of folders asked for.
        const Deliver deliver = pending_.front().deliver;
        if (part.last)
            pending_.pop_front();
        if (!batch.empty())
            deliver(batch);
    }
}

} // namespace qb::app
