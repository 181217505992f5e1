// The base of every area and page of the main window: a press on the area's own background
// (not on a control, which takes the press itself) drags the frameless main window. GUI thread
// only.
#pragma once

#include <QPoint>
#include <QWidget>

namespace qb::app {

class SetupData;

class BaseArea : public QWidget {
    Q_OBJECT
public:
    // setupData is not owned and may be null.
    BaseArea(QWidget* parent, SetupData* setupData);

    SetupData* setupData() const { return setupData_; }
    virtual void setSetupData(SetupData* setupData) { setupData_ = setupData; }

    // The top-level window when it is the application's main window, else null. The main
    // window lives in a module above this one, so it is recognised by its class name.
    QWidget* mainWindow() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    SetupData* setupData_;

private:
    QPoint pressPoint_; // in the main window's coordinates
    bool dragging_ = false;
};

} // namespace qb::app
