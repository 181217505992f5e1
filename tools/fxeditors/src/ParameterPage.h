#pragma once
// The plain page shown in place of the effect's editor where the editor cannot be embedded
// (no X display): one row per parameter the effect's controller publishes, with its name, a
// slider and the controller's text of the value with its unit. The user's changes go to the
// effect as host edits; the rows follow the controller's values. [main-thread]

#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "sdk/vst/IEditController.h"

namespace qb::fxeditors {

class ParameterPage : public QWidget {
    Q_OBJECT
public:
    // edit: where the user's changes go (parameter id, normalized value). The controller must
    // outlive the page.
    using Edit = std::function<void(Kolvarden::Vst::ParamID, double)>;
    ParameterPage(QWidget* parent, Kolvarden::Vst::IEditController* controller, Edit edit);

    QSize sizeHint() const override;
    // Reads every value from the controller again.
    void refresh();

private:
    struct Row {
        Kolvarden::Vst::ParamID id;
        int steps; // slider positions - 1
        QString units;
        QLabel* name;
        QSlider* slider;
        QLabel* value;
    };
    void showValue(Row& row, double normalized);
    int rowsPerColumn() const;

    Kolvarden::Vst::IEditController* controller_;
    Edit edit_;
    std::vector<Row> rows_;
    QTimer follow_;
};

} // namespace qb::fxeditors
