#include "app/core/SettingsFile.h"

#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>

namespace qb::app {

QString settingsFilePath()
{
    return MySettings::settingsFolder() + QStringLiteral("/qb318_setting.xml");
}

bool saveSettingsFile(
    const QString& path, const std::function<void(QXmlStreamWriter&)>& writeDev, QString* error)
{
    if (const QString refusal = replaceRefusal(path); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    // Written beside the old file and renamed over it, so a failed write loses nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter writer(&file);
    writeSettingsFile(writer, writeDev);
    // Without a commit the temporary file is discarded.
    if (!writer.hasError() && file.commit())
        return true;
    if (error)
        *error = file.error() != QFileDevice::NoError ? file.errorString() : QObject::tr("write error");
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

// A name beside path that nothing has yet.
QString freeNameAside(const QString& path)
{
    for (int n = 1; n <= kNamesAside; ++n) {
        const QString name = nameAside(path, n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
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
        const QFileInfo info(name);
        if (info.isSymLink() || !info.isFile() || info.size() != bytes.size())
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
    QFile copy(aside);
    // The owner's only, whatever the umask: it holds what the settings file held, which may
    // have been closed to others.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return {};
    if (copy.write(bytes) != bytes.size() || !copy.flush()) {
        copy.remove();
        return {};
    }
    return aside;
}

} // namespace

SettingsFileLoad loadSettingsFile(
    const QString& path, const std::function<bool(QXmlStreamReader&, QString&)>& readDev)
{
    SettingsFileLoad result;
    const QFileInfo info(path);
    if (!info.exists()) // links followed: a link to nothing yet is a first start too
        return result;
    result.outcome = SettingsFileLoad::Outcome::kRefused;
    QFile file;
    if (!openRegularFile(file, path, &result.reason)) {
        // Only a regular file is moved: anything else was put there on purpose.
        if (!info.isFile())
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
    if (!aside.isEmpty() && QFile::rename(path, aside))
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
