#pragma once
// A generic editor of an effect's device parameters: per parameter its address, a slider
// over the parameter's range and the device's text of the value. It follows the device
// through observers that post to it, and writes the user's changes to the device.
// [main-thread]; its observers are called on the server's threads and only post.

#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <memory>
#include <vector>

#include "StandInBuild.h"
#include "memapi/IQBMemAPI.h"

namespace qb::fxeditors {

class StandInEditor : public QWidget {
    Q_OBJECT
public:
    StandInEditor(QWidget* parent, const StandInBuild& build);
    ~StandInEditor() override;

    // Takes a reference; re-reads every value. Null detaches.
    void setMemoryApi(IQBMemAPI* api);
    void setUnit(int unit);
    void setLinked(bool linked);
    void setSampleRate(int hz);
    QSize sizeHint() const override;

protected:
    void customEvent(QEvent* event) override;

private:
    struct Row {
        int address;
        QLabel* name;
        QSlider* slider;
        QLabel* text;
    };
    class Observer;

    void attach();
    void detach();
    void show(Row& row, int value);
    void updateTitle();
    int rowsPerColumn() const;

    const StandInBuild& build_;
    IQBMemAPI* api_ = nullptr;
    int unit_ = 0;
    bool linked_ = false;
    int sampleRate_ = 0;
    QLabel* title_;
    std::vector<Row> rows_;
    std::unique_ptr<Observer> observer_;
    std::vector<int> registered_; // addresses registered on unit_
};

} // namespace qb::fxeditors
