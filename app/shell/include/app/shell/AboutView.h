// The about page's place in this build: a plain page that says the about page (versions and
// updates) is not part of it. Deletes itself when closed. GUI thread only.
#pragma once

#include "app/areas/BaseArea.h"

namespace qb::app {

class AboutView : public BaseArea {
    Q_OBJECT
public:
    AboutView(QWidget* parent, SetupData* setupData);

    static QString placeholderText();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qb::app
