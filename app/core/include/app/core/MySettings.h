// The application's per-user Qt settings (organisation "Orvane", application "tarnQuil QB318")
// and the user's documents and settings folders. Every folder comes from the environment by
// its bytes (HOME, XDG_CONFIG_HOME and the desktop's folder list): one whose name is no UTF-8 is
// that folder (decodeFileName's form), never a look-alike holding U+FFFD.
#pragma once

#include <QSettings>
#include <QString>

namespace qb::app {

class MySettings : public QSettings {
    Q_OBJECT
public:
    MySettings();
    ~MySettings() override;

    // The user's documents folder (XDG_DOCUMENTS_DIR of the desktop's folder list, else
    // ~/Documents); the home folder when that is not there.
    static QString documentsFolder();
    // The user's config folder (XDG_CONFIG_HOME when absolute, else ~/.config) followed by
    // "/Orvane/QB Editor", created with its parents. Returned also when it could not be created.
    static QString settingsFolder();
    // Makes sure the folder exists, creating the missing folders along the cleaned path by
    // their names' bytes.
    static bool makePath(const QString& path);

private:
    // Points Qt's per-user settings at the user's config folder, found as settingsFolder finds
    // it, and answers the user scope.
    static QSettings::Scope userScope();
};

} // namespace qb::app
