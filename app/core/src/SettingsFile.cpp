#include "app/core/SettingsFile.h"

#include "app/core/MySettings.h"
#include "app/core/SceneFileFormat.h"
#include "app/core/SceneMemory.h"
#include "app/core/SetupData.h"

#include <QFile>
#include <QSaveFile>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qb::app {

QString settingsFilePath()
{
    return MySettings::settingsFolder() + QStringLiteral("/qb318_setting.xml");
}

bool saveSettingsFile(const QString& path, const std::function<void(QXmlStreamWriter&)>& writeDev)
{
    // Written beside the old file and renamed over it, so a failed write loses nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter writer(&file);
    writeSettingsFile(writer, writeDev);
    // Without a commit the temporary file is discarded.
    return !writer.hasError() && file.commit();
}

bool loadSettingsFile(const QString& path, const std::function<bool(QXmlStreamReader&)>& readDev)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const std::optional<QByteArray> data = readBounded(file);
    if (!data)
        return false;
    QXmlStreamReader reader(*data);
    if (!findSettingsDev(reader))
        return false;
    return readDev(reader);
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

bool readAreaSettings(
    QXmlStreamReader& reader, SetupData& setupData, const std::function<void()>& updateSceneList)
{
    SceneMemory* scenes = setupData.sceneMemory();
    if (!scenes || reader.atEnd() || !scenes->readSettings(reader))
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
