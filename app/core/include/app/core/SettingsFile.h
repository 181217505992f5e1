// The settings file "qb318_setting.xml" in the user's settings folder: written when the main
// window closes, read once when it initialises. It holds the scene memory's slots and current
// state, and the view, mouse-control, layout and window-position settings. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace qb::app {

class SetupData;

// The settings folder followed by "/qb318_setting.xml".
QString settingsFilePath();

// Writes the settings document, with writeDev writing the content of "Dev", and replaces the
// file at path only once all of it is written. false, the old file kept, on any failure.
bool saveSettingsFile(const QString& path, const std::function<void(QXmlStreamWriter&)>& writeDev);
// Reads the document at path and hands readDev the reader on the start element of "Dev".
// Nothing happens when the file cannot be read or lacks "QB318SettingFile" or "Dev". Returns
// readDev's answer, false when it was not called.
bool loadSettingsFile(const QString& path, const std::function<bool(QXmlStreamReader&)>& readDev);

// The area manager's part of the settings, over the setup data's scene memory (nothing without
// one). Writing first collects the window positions of the channel-effect and reverb windows
// and the setup data's settings.
void writeAreaSettings(QXmlStreamWriter& writer, SetupData& setupData);
// Reads "Dev" into the scene memory; when it was taken, applies the sampling frequency, calls
// updateSceneList, then applies the mouse-control modes and the output channel. false, with
// nothing applied, when "Dev" is refused.
bool readAreaSettings(
    QXmlStreamReader& reader, SetupData& setupData, const std::function<void()>& updateSceneList);

} // namespace qb::app
