#include "app/console/PresetScanner.h"

#include "sdk/vst/FileStream.h"
#include "sdk/vst/PresetFile.h"

#include <QFile>
#include <QObject>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <pthread.h>
#include <strings.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    std::FILE* file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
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
    , thread_([this] { run(); })
{
}

PresetScanner::~PresetScanner()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ++generation_;
    }
    wake_.notify_all();
    thread_.join();
    // Batches posted and not yet delivered go with their receiver.
    context_.reset();
}

void PresetScanner::scan(const QString& folder, const QList<QBClassId>& ids, Deliver deliver)
{
    ++outstanding_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job { folder, ids, std::move(deliver), generation_.load() });
    }
    wake_.notify_all();
}

void PresetScanner::cancel()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    jobs_.clear();
    outstanding_ = 0;
}

void PresetScanner::run()
{
    pthread_setname_np(pthread_self(), "qb318-presets");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        read(job);
    }
}

void PresetScanner::read(const Job& job)
{
    Batch batch;
    const QByteArray folder = QFile::encodeName(job.folder);
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (generation_ != job.generation)
                break;
            if (!isPresetName(entry->d_name))
                continue;
            const std::string path = folder.toStdString() + '/' + entry->d_name;
            const std::optional<Kolvarden::FUID> classId = presetClassId(path.c_str());
            if (!classId)
                continue;
            for (const QBClassId& id : job.ids) {
                if (*classId == Kolvarden::FUID(reinterpret_cast<const Kolvarden::int8*>(id.bytes))) {
                    char resolved[PATH_MAX];
                    const char* canonical = ::realpath(path.c_str(), resolved) ? resolved : path.c_str();
                    batch.push_back({ QFile::decodeName(path.c_str()), QFile::decodeName(canonical) });
                    break;
                }
            }
            if (batch.size() >= kBatchSize)
                post(job, std::exchange(batch, {}), false);
        }
        ::closedir(dir);
    }
    post(job, std::move(batch), true);
}

void PresetScanner::post(const Job& job, Batch batch, bool last)
{
    const unsigned generation = job.generation;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, generation, last, deliver = job.deliver, batch = std::move(batch)] {
            if (generation != generation_)
                return;
            if (!batch.empty())
                deliver(batch);
            if (last && outstanding_ > 0)
                --outstanding_;
        },
        Qt::QueuedConnection);
}

} // namespace qb::app
