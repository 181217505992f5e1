/*
 * Makes one effect instance for the device link and shows it, either by its own view embedded in
 * this widget or by a plain page of sliders. build() runs buildParts() and turns a lack of memory
 * into failure_, while tearDown() undoes whatever was made. The setters keep their value in link_,
 * which a later build starts from. The frame carries the view's size requests back to
 * viewResized().
 */
#include "ModuleEditor.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "HostedModule.h"
#include "ParameterPage.h"
#include "QtRunLoop.h"
#include "StandInBuild.h"
#include "testhost/HostObject.h"

namespace qb::fxeditors {

using namespace Kolvarden;

// The editor's frame: the view's size requests resize the editor, and the view's timers and
// window events run on the application's loop.
class ViewFrame : public qb::testhost::HostObject<IPlugFrame> {
public:
    ViewFrame(ModuleEditor* editor, QtRunLoop* loop)
        : editor_(editor)
        , loop_(loop)
    {
    }
    // A view may hold its reference to the frame longer than the editor does; after this a size
    // request no longer reaches the editor, but the view still gets its onSize.
    void detach() { editor_ = nullptr; }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj && iidEqual(iid, IRunLoop::iid))
            return loop_->queryInterface(iid, obj);
        return HostObject::queryInterface(iid, obj);
    }
    tresult resizeView(IPlugView* view, ViewRect* size) override
    {
        if (!view || !size)
            return kInvalidArgument;
        if (editor_)
            editor_->viewResized(size->getWidth(), size->getHeight());
        return view->onSize(size);
    }

private:
    ModuleEditor* editor_;
    IPtr<QtRunLoop> loop_;
};

namespace {

bool sameId(const QBClassId& a, const QBClassId& b)
{
    return std::equal(std::begin(a.bytes), std::end(a.bytes), std::begin(b.bytes));
}

// The platform can take a child window of another client: X11.
bool canEmbed()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

ModuleEditor::ModuleEditor(QWidget* parent, QtRunLoop* loop, const DeviceLink& link)
    : QWidget(parent)
    , loop_(loop)
    , link_(link)
{
    if (link_.api)
        link_.api->AddRef();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    build();
}

ModuleEditor::~ModuleEditor()
{
    // The instance is still attached to link_.api, so it goes before the editor's reference does.
    tearDown();
    if (link_.api)
        link_.api->Release();
}

void ModuleEditor::build()
{
    failure_ = 0;
    try {
        buildParts();
    } catch (const std::bad_alloc&) {
        // Nothing half-made stays: the editor shows nothing, and its maker says why.
        tearDown();
        failure_ = ENOMEM;
    }
    if (failure_ != 0) {
        std::fprintf(stderr, "qb318 fx %s: the editor cannot be shown: %s\n", thisBuild().name,
            std::strerror(failure_));
        size_ = QSize(1, 1);
        resize(size_);
    }
}

void ModuleEditor::buildParts()
{
    // One description per library: the build follows the pairing only while no other
    // instance (of another window's editor) holds the description.
    if (HostedModule::liveCount() == 0)
        selectModuleBuild(link_.pair);
    // Can differ from link_.pair: while another instance lives, the description stays as it was,
    // and classId() and setLinked() must go by the build in use.
    builtPair_ = selectedModuleBuild();
    QString error;
    module_ = HostedModule::create(loop_, error);
    if (!module_) {
        std::fprintf(stderr, "qb318 fx %s: %s\n", thisBuild().name, qPrintable(error));
        size_ = QSize(1, 1);
        resize(size_);
        return;
    }
    module_->attach(link_.api, link_.unit);
    if (link_.sampleRate > 0)
        module_->setSampleRate(link_.sampleRate);
    if (canEmbed())
        view_ = module_->createView();
    if (view_ && view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue) {
        ViewRect rect;
        view_->getSize(&rect);
        size_ = QSize(std::max(rect.getWidth(), 1), std::max(rect.getHeight(), 1));
        resize(size_);
        setAttribute(Qt::WA_NativeWindow);
        frame_ = IPtr<ViewFrame>::adopt(new ViewFrame(this, loop_));
        // Set before attached(), so that a view asking for the run loop or another size while it
        // attaches finds the frame.
        view_->setFrame(frame_.get());
        const tresult attached
            = view_->attached(reinterpret_cast<void*>(winId()), kPlatformTypeX11EmbedWindowID);
        attached_ = attached == kResultOk;
        if (attached_)
            return;
        view_->setFrame(nullptr);
        frame_->detach();
        frame_ = nullptr;
        // The plain page would stand in for an editor that memory was lacking for, as if the
        // effect had none.
        if (attached == kOutOfMemory) {
            view_ = nullptr;
            failure_ = ENOMEM;
            return;
        }
    }
    view_ = nullptr;
    // The page's callback keeps this bare pointer, which holds because tearDown() deletes the page
    // before the module.
    HostedModule* module = module_.get();
    page_ = new ParameterPage(this, module->controller(),
        [module](Kolvarden::Vst::ParamID id, double value) { module->edit(id, value); });
    page_->show();
    size_ = page_->sizeHint();
    resize(size_);
}

void ModuleEditor::tearDown()
{
    // removed() is owed only to a view whose attached() succeeded. View and page go while the
    // module they work on still lives.
    if (view_) {
        if (attached_)
            view_->removed();
        view_->setFrame(nullptr);
        view_ = nullptr;
    }
    attached_ = false;
    if (frame_) {
        frame_->detach();
        frame_ = nullptr;
    }
    delete page_.data();
    module_.reset();
}

QBClassId ModuleEditor::classId() const
{
    return builtPair_ ? thisBuild().pairClassId : thisBuild().singleClassId;
}

QSize ModuleEditor::sizeHint() const
{
    return size_;
}

void ModuleEditor::viewResized(int width, int height)
{
    size_ = QSize(std::max(width, 1), std::max(height, 1));
    resize(size_);
    updateGeometry();
}

void ModuleEditor::setMemoryApi(IQBMemAPI* api)
{
    // The new reference is taken before the old one is dropped, so handing in the same api again
    // cannot free it in between. The old one is released once the instance has been attached to
    // the new.
    if (api)
        api->AddRef();
    IQBMemAPI* old = std::exchange(link_.api, api);
    if (module_)
        module_->attach(link_.api, link_.unit);
    if (old)
        old->Release();
}

void ModuleEditor::setUnit(int unit)
{
    if (unit == link_.unit)
        return;
    link_.unit = unit;
    if (module_)
        module_->attach(link_.api, link_.unit);
}

void ModuleEditor::setLinked(bool pair)
{
    link_.pair = pair;
    // Example: a single instance built as mono gets pair = true and is made again; with two
    // instances alive it stays mono, and link_.pair waits for a later build. Where both builds
    // share one class id, nothing is made again.
    const bool otherBuild = !sameId(thisBuild().pairClassId, thisBuild().singleClassId) && pair != builtPair_;
    // The instance is made again only when it is the library's one instance.
    if (!otherBuild || HostedModule::liveCount() > 1)
        return;
    // Must come before build(): it brings the live count to 0, without which buildParts() would
    // keep the old build.
    tearDown();
    build();
}

void ModuleEditor::setSampleRate(int hz)
{
    link_.sampleRate = hz;
    if (module_)
        module_->setSampleRate(hz);
}

} // namespace qb::fxeditors
