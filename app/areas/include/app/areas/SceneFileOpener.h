// What the pages need of the area manager to take a dropped scene file; the area manager lives
// in a module above the pages. GUI thread only.
#pragma once

#include <QString>

class QDropEvent;

namespace qb::app {

class SceneFileOpener {
public:
    // The dropped file when it is an existing scene file (".QB318", any letter case), else empty.
    virtual QString sceneFileFromDrop(const QDropEvent* event) const = 0;
    // Reads the scene file into the scene memory, or warns "Invalid file." with the reason; an
    // empty path is ignored. No question about unsaved changes is asked here.
    virtual void openSceneFile(const QString& path) = 0;

protected:
    ~SceneFileOpener() = default;
};

} // namespace qb::app
