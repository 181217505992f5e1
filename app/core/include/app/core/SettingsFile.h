// The settings file "qb318_setting.xml" in the user's settings folder: written when scenes are
// stored and when the main window closes, read once when it initialises. It holds the scene
// memory's slots and current state, and the view, mouse-control, layout and window-position
// settings. GUI thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace qb::app {

class SetupData;

// The settings folder followed by "/qb318_setting.xml".
QString settingsFilePath();

// The settings document, with writeDev writing the content of "Dev", as saveSettingsFile writes
// it; empty when it could not be written.
QByteArray settingsFileContents(const std::function<void(QXmlStreamWriter&)>& writeDev);

// Writes the settings document, with writeDev writing the content of "Dev", and replaces the
// file at path only once all of it is written and flushed (replaceFile). false, the old file
// kept as it was, the reason in *error and what became of the file for the user in *note
// (Replacement::note), on any failure; also when something other than a regular file, or a
// file this process may not write, is at path. *leftOver: the new file when it could not be
// removed after the failure (empty otherwise).
bool saveSettingsFile(const QString& path, const std::function<void(QXmlStreamWriter&)>& writeDev,
    QString* error = nullptr, QString* note = nullptr, QString* leftOver = nullptr);

// How the settings file fared at start-up.
struct SettingsFileLoad {
    enum class Outcome {
        kRead, // readDev took "Dev"
        kMissing, // no file: a first start
        kRefused, // there is a file, and nothing of it was applied
    };
    Outcome outcome = Outcome::kMissing;
    QString reason; // kRefused: why, as the file system or the reader put it
    // kRead: what readDev left out, for the user (empty when it took everything).
    QString notice;
    // kRefused: the name the file was moved to, so that the next save keeps it. kRead with a
    // notice: the name of a copy of the file as it was read. Empty when it could not be moved or
    // copied or is no regular file, and then nothing may be saved over it.
    QString keptAs;
};

// Reads the document at path and hands readDev the reader on the start element of "Dev";
// readDev applies it and answers true, with what it left out in its second argument (the
// notice), or answers false with the reason there. A file taken with a notice is copied, as it
// was read, to "<path>.unreadable" (or ".unreadable-2" and so on: an older one is never
// replaced), so that a save leaves nothing of it behind without a copy; when such a copy holds
// the same bytes already, that one is named and no other is made. A file that cannot be
// read, is no regular file, lacks "QB318SettingFile" or "Dev" or is refused by readDev is
// refused: a regular one is renamed aside to such a name; anything else stays.
SettingsFileLoad loadSettingsFile(
    const QString& path, const std::function<bool(QXmlStreamReader&, QString&)>& readDev);

// The area manager's part of the settings, over the setup data's scene memory (nothing without
// one). Writing first collects the window positions of the channel-effect and reverb windows
// and the setup data's settings.
void writeAreaSettings(QXmlStreamWriter& writer, SetupData& setupData);
// Reads "Dev" into the scene memory; when it was taken, applies the sampling frequency, calls
// updateSceneList, then applies the mouse-control modes and the output channel. false, with
// nothing applied and the reason in *why, when "Dev" is refused; true, with *why naming the
// scenes left out (empty when none), when it was taken.
bool readAreaSettings(QXmlStreamReader& reader, SetupData& setupData,
    const std::function<void()>& updateSceneList, QString* why = nullptr);

} // namespace qb::app
