#include "app/core/SettingsFile.h"

#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"

#include <QFile>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::app {

QString settingsFilePath()
{
    return MySettings::settingsFolder() + QStringLiteral("/qb318_setting.xml");
}

QByteArray settingsFileContents(const std::function<void(QXmlStreamWriter&)>& writeDev)
{
    QByteArray contents;
    QXmlStreamWriter writer(&contents);
    writeSettingsFile(writer, writeDev);
    return writer.hasError() ? QByteArray() : contents;
}

bool saveSettingsFile(const QString& path, const std::function<void(QXmlStreamWriter&)>& writeDev,
    QString* error, QString* note, QString* leftOver)
{
    const QByteArray contents = settingsFileContents(writeDev);
    // Written beside the old file and renamed over it, so a failed write loses nothing.
    Replacement replaced;
    if (contents.isEmpty()) {
        replaced.outcome = FileReplaced::kNotWritten;
        replaced.why = QObject::tr("write error");
        replaced.existed = fileExists(path);
    } else {
        replaced = replaceFile(path, contents);
    }
    if (replaced.done())
        return true;
    if (error)
        *error = replaced.why;
    if (note)
        *note = replaced.note();
    if (leftOver)
        *leftOver = replaced.leftOver;
    return false;
}

namespace {

constexpr int kNamesAside = 999;

// The n-th name a file is kept under beside path: ".unreadable", ".unreadable-2" and so on.
QString nameAside(const QString& path, int n)
{
    const QString base = path + QStringLiteral(".unreadable");
    return n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
}

// What is at path without following a link; nothing when nothing is there.
std::optional<struct stat> entryAt(const QString& path)
{
    struct stat st { };
    if (::lstat(encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// A name beside path that nothing has yet.
QString freeNameAside(const QString& path)
{
    for (int n = 1; n <= kNamesAside; ++n) {
        const QString name = nameAside(path, n);
        if (!entryAt(name))
            return name;
    }
    return {};
}

// The name of a copy beside path that holds these bytes already, or empty: every start meets
// the damaged file again until a save replaces it, and one copy of it is enough.
QString copyAsideOf(const QString& path, const QByteArray& bytes)
{
    for (int n = 1; n <= kNamesAside; ++n) {
        const QString name = nameAside(path, n);
        const std::optional<struct stat> entry = entryAt(name);
        if (!entry || !S_ISREG(entry->st_mode) || entry->st_size != bytes.size())
            continue;
        QFile copy;
        if (openRegularFile(copy, name) && readBounded(copy, bytes.size()) == bytes)
            return name;
    }
    return {};
}

// Writes the bytes read from path to a new file beside it, unless a copy holds them already;
// the copy's name, or empty when none could be written.
QString keepCopyAside(const QString& path, const QByteArray& bytes)
{
    if (const QString kept = copyAsideOf(path, bytes); !kept.isEmpty())
        return kept;
    const QString aside = freeNameAside(path);
    if (aside.isEmpty())
        return {};
    const QByteArray name = encodeFileName(aside);
    // The owner's only, whatever the umask: it holds what the settings file held, which may
    // have been closed to others.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    QFile copy;
    bool written = copy.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    written = written && copy.write(bytes) == bytes.size() && copy.flush();
    if (!copy.isOpen())
        ::close(fd);
    copy.close();
    if (!written) {
        ::unlink(name.constData());
        return {};
    }
    return aside;
}

} // namespace

SettingsFileLoad loadSettingsFile(
    const QString& path, const std::function<bool(QXmlStreamReader&, QString&)>& readDev)
{
    SettingsFileLoad result;
    if (!fileExists(path)) // links followed: a link to nothing yet is a first start too
        return result;
    result.outcome = SettingsFileLoad::Outcome::kRefused;
    QFile file;
    if (!openRegularFile(file, path, &result.reason)) {
        // Only a regular file is moved: anything else was put there on purpose.
        if (!isRegularFile(path))
            return result;
    } else if (const std::optional<QByteArray> data = readBounded(file); !data) {
        result.reason = QObject::tr("it cannot be read whole");
    } else {
        file.close();
        QXmlStreamReader reader(*data);
        if (!findSettingsDev(reader))
            result.reason
                = reader.hasError() ? reader.errorString() : QObject::tr("it is not a settings file");
        else if (readDev(reader, result.reason)) {
            result.outcome = SettingsFileLoad::Outcome::kRead;
            result.notice = std::exchange(result.reason, QString());
            // Something was left out or cut: the file as it was stays beside the next save.
            if (!result.notice.isEmpty())
                result.keptAs = keepCopyAside(path, *data);
            return result;
        }
    }
    file.close();
    if (result.reason.isEmpty())
        result.reason = QObject::tr("its content is refused");
    // Kept as it is under another name: the next save must not replace what the user stored.
    const QString aside = freeNameAside(path);
    if (!aside.isEmpty()
        && ::rename(encodeFileName(path).constData(), encodeFileName(aside).constData()) == 0)
        result.keptAs = aside;
    return result;
}

void writeAreaSettings(QXmlStreamWriter& writer, SetupData& setupData)
{
    SceneMemory* scenes = setupData.sceneMemory();
    if (!scenes)
        return;
    if (IEffectManager* effects = setupData.effectManager())
        for (int strip = 0; strip < setupData.fxChannelCount(); ++strip)
            if (const QWidget* window = effects->effectWindow(strip))
                scenes->setFxWindowPosition(strip, window->pos());
    if (IMasterEffectManager* master = setupData.masterEffectManager())
        if (const QWidget* window = master->reverbWindow())
            scenes->setLumQWindowPosition(window->pos());
    ViewSettings& view = scenes->viewSettings();
    view.viewMode = setupData.viewMode();
    view.outputChannel = setupData.outputChannel();
    view.knobMouseControl = setupData.knobMouseControl();
    view.sliderMouseControl = setupData.sliderMouseControl();
    view.samplingFrequency = setupData.samplingFrequency();
    view.digitalMode = SetupData::digitalLayout();
    scenes->writeSettings(writer);
}

bool readAreaSettings(QXmlStreamReader& reader, SetupData& setupData,
    const std::function<void()>& updateSceneList, QString* why)
{
    SceneMemory* scenes = setupData.sceneMemory();
    if (!scenes || reader.atEnd()) {
        if (why)
            *why = QObject::tr("there is no scene memory to take it");
        return false;
    }
    if (!scenes->readSettings(reader, why))
        return false;
    const ViewSettings& view = scenes->viewSettings();
    setupData.setSamplingFrequency(view.samplingFrequency);
    SetupData::setDigitalLayout(view.digitalMode, false);
    if (updateSceneList)
        updateSceneList();
    setupData.setKnobMouseControl(view.knobMouseControl);
    setupData.setSliderMouseControl(view.sliderMouseControl);
    setupData.setOutputChannel(view.outputChannel);
    return true;
}

} // namespace qb::app
