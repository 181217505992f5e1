/*
 * Builds the mixer page's two areas over an in-process memory server. offlineServerParts describes
 * how to create the server, and the constructor gives those parts to the setup data before
 * building the areas on it. If that fails, both areas stay null, so callers check hasServer before
 * using mixer or dawMaster.
 */
#include "app/mixer/testsupport/OfflineConsole.h"

#include "app/mixer/ConsoleManagers.h"
#include "app/mixer/DawMasterArea.h"
#include "app/mixer/MixerArea.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"

#include <QApplication>

namespace qb::test {

using namespace qb::app;

SetupDataParts offlineServerParts()
{
    SetupDataParts parts;
    parts.createServer = [](IQBMemAPI*& api, IModelService*& model) {
        auto* server = new qb::mem::MemAPI(FakeModelService::create);
        server->initialize();
        api = server;
        void* service = nullptr;
        // On success this adds a COM reference, separate from the one behind api.
        if (FAILED(server->QueryInterface(IID_IModelService, &service)))
            return false;
        model = static_cast<IModelService*>(service);
        return true;
    };
    addConsoleManagers(parts);
    return parts;
}

OfflineConsole::OfflineConsole()
{
    inner_.resize(481, 501);
    QPalette palette = inner_.palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/images/qb_318_back.png"))));
    inner_.setPalette(palette);
    inner_.setAutoFillBackground(true);
    setup_ = std::make_unique<SetupData>(&inner_, offlineServerParts());
    if (!setup_->hasServer())
        return;
    mixer_ = new MixerArea(&inner_, setup_.get());
    mixer_->setGeometry(0, 29, 306, 448);
    dawMaster_ = new DawMasterArea(&inner_, setup_.get());
    // The areas share the 481 width as 306 + 175, and 29 + 472 reaches the bottom at 501.
    dawMaster_->setGeometry(306, 29, 175, 472);
    inner_.show();
    QApplication::processEvents();
}

OfflineConsole::~OfflineConsole()
{
    // The areas' controls unbind before the setup data releases the server.
    delete mixer_;
    // Deleting an area also removes it from inner_'s children, so inner_ won't delete it again.
    delete dawMaster_;
    setup_.reset();
}

} // namespace qb::test
