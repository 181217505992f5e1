// The application's per-user Qt settings (organisation "Orvane", application "tarnQuil QB318")
// and the user's documents and settings folders.
#pragma once

#include <QSettings>
#include <QString>

namespace qb::app {

class MySettings : public QSettings {
    Q_OBJECT
public:
    MySettings();
    ~MySettings() override;

    // The user's documents folder; the home folder when there is none.
    static QString documentsFolder();
    // The per-user application-data folder followed by "/Orvane/QB Editor" (home folder +
    // "/Application Data" when there is none), created with its parents. Returned also when
    // it could not be created.
    static QString settingsFolder();
    // Makes sure the folder exists, creating the missing folders along the cleaned path.
    static bool makePath(const QString& path);
};

} // namespace qb::app
