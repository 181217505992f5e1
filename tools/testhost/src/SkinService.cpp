/*
 * Plays the host's skin service: it unpacks a skin resource, answers pane and window requests from
 * the template names it knows, and writes the requests to a shared call log. Loading a skin fills
 * the entries, the parsed description and the template names, and the check in canBuild then gates
 * both creation calls on them. The service holds its windows until they close; closing one drops
 * its editor, tells its listeners and calls back into the service to leave the list. The
 * destructor closes what is still open, so no callback outlives the service.
 */
#include "testhost/SkinService.h"

#include <algorithm>

#include "extension/resources/KrfContainer.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {

// Null prints as a bare null, which keeps it apart in the log from an empty string, printed as a
// pair of quotes.
std::string quoted(const char8* text)
{
    return text ? "\"" + std::string(text) + "\"" : std::string("null");
}

} // namespace

// ---- windows ----------------------------------------------------------------------------------

SkinWindow::SkinWindow(std::shared_ptr<CallLog> log, std::string templateName, FUnknown* controller,
    std::function<void(SkinWindow*)> onClosed, int width, int height)
    : log_(std::move(log))
    , templateName_(std::move(templateName))
    , controller_(controller)
    , onClosed_(std::move(onClosed))
    , width_(width)
    , height_(height)
{
}

void SkinWindow::setSize(int width, int height)
{
    log_->add(tag("setSize") + " " + std::to_string(width) + "x" + std::to_string(height));
    width_ = width;
    height_ = height;
}

// The label is asked for through the IHostWindow pointer, the same one createWindow logs and
// returns, because the address of another base could differ.
std::string SkinWindow::tag(const char* op) const
{
    return "window " + log_->label(static_cast<const IHostWindow*>(this)) + "." + op;
}

tresult SkinWindow::show()
{
    log_->add(tag("show"));
    shown_ = true;
    return kResultOk;
}

tresult SkinWindow::bringToFront()
{
    log_->add(tag("bringToFront"));
    ++fronts_;
    return kResultOk;
}

tresult SkinWindow::setTitle(const char8* title)
{
    log_->add(tag("setTitle") + " " + quoted(title));
    title_ = title ? title : "";
    // Without an editor the title is only stored; embed passes it on later.
    if (embedded_)
        embedded_->window().setTitle(title_);
    return kResultOk;
}

void SkinWindow::embed(std::unique_ptr<EditorSession> editor)
{
    embedded_ = std::move(editor);
    // After close() has run, a later call returns early and would not drop the editor, so a closed
    // window lets go of it here.
    if (closed_)
        embedded_.reset();
    // A title set before the editor arrived is applied now. An empty one is not passed on, so it
    // does not overwrite the title the editor's window already has.
    if (embedded_ && !title_.empty())
        embedded_->window().setTitle(title_);
}

tresult SkinWindow::close()
{
    log_->add(tag("close"));
    // A repeated close is logged but does nothing else, so listeners hear of one close only.
    if (closed_)
        return kResultOk;
    // Set before any callback runs, so that a listener calling close() again returns early instead
    // of recursing.
    closed_ = true;
    shown_ = false;
    // The window lives through its own close even when the service lets go of it.
    IPtr<SkinWindow> keep(this);
    // As a host's window goes, the editor view in it is removed and released first.
    embedded_.reset();
    notifications_.forEach(
        [&](ICloseWindowNotification* n) { n->onWindowClosed(static_cast<IHostWindow*>(this)); });
    // Comes after the listeners. The service's callback erases its entry for this window, or finds
    // none when closeAll has already taken the list.
    if (onClosed_)
        onClosed_(this);
    return kResultOk;
}

tresult SkinWindow::registerCloseNotification(ICloseWindowNotification* notification)
{
    log_->add(tag("registerCloseNotification"));
    if (!notification)
        return kInvalidArgument;
    return notifications_.add(notification) ? kResultOk : kResultFalse;
}

tresult SkinWindow::unregisterCloseNotification(ICloseWindowNotification* notification)
{
    log_->add(tag("unregisterCloseNotification"));
    return notifications_.remove(notification) ? kResultOk : kResultFalse;
}

// ---- the service --------------------------------------------------------------------------------

SkinService::~SkinService()
{
    closeAll();
}

void SkinService::closeAll()
{
    // The list is swapped for an empty one first: each close() calls back to erase from windows_,
    // which would otherwise invalidate this loop.
    for (const auto& window : std::exchange(windows_, {}))
        window->close();
    panes_.clear();
    hostObject_.reset();
}

// A null name gives kInvalidArgument and an unknown resource kResultFalse; both leave the earlier
// skin in place. kResultOk means that the bytes were found, even if the container in them could
// not be read.
tresult SkinService::loadSkin(const char16* resourceName, void* moduleHandle)
{
    tresult result = kInvalidArgument;
    if (resourceName) {
        result = kResultFalse;
        if (auto bytes = resources_.find(moduleHandle, resourceName)) {
            skin_ = std::move(bytes);
            readContainer();
            result = kResultOk;
        }
    }
    log_->add("skin.loadSkin " + logText(resourceName) + " "
        + resources_.moduleName(moduleHandle).value_or("unknown-module") + " -> " + std::to_string(result));
    return result;
}

void SkinService::readContainer()
{
    namespace krf = qb::extension::krf;
    // Cleared before parsing, so that nothing of the previous skin remains when the new one turns
    // out unreadable.
    description_.reset();
    entries_.clear();
    skinTemplates_.clear();
    const auto* data = reinterpret_cast<const std::uint8_t*>(skin_->data());
    const auto records = krf::readDirectory(data, skin_->size());
    if (!records)
        return;
    // An entry that cannot be read is left out and the others are kept. Of two records with one
    // name, the later readable one wins.
    for (const krf::DirectoryRecord& r : *records)
        if (auto bytes = krf::readEntry(data, skin_->size(), r))
            entries_[r.name] = std::string(bytes->begin(), bytes->end());
    auto found = entries_.find("skin.xml");
    if (found == entries_.end())
        return;
    description_ = parseXml(found->second);
    if (const XmlElement* list = description_ ? description_->child("Templates") : nullptr)
        for (const XmlElement& t : list->children)
            if (t.name == "Template")
                skinTemplates_.insert(t.attribute("name"));
}

std::optional<std::string> SkinService::entry(const std::string& name) const
{
    auto it = entries_.find(name);
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

// The pointer leads into description_, so it holds only until the next skin is loaded.
const XmlElement* SkinService::templateOf(const std::string& name) const
{
    if (const XmlElement* list = description_ ? description_->child("Templates") : nullptr)
        for (const XmlElement& t : list->children)
            if (t.name == "Template" && t.attribute("name") == name)
                return &t;
    return nullptr;
}

tresult SkinService::canBuild(const char8* templateName, FUnknown* controller) const
{
    if (!templateName || !controller)
        return kInvalidArgument;
    // A name counts if it is in templates_ or was read from skin.xml, but in either case a skin
    // must have been loaded first.
    return skin_ && (templates_.count(templateName) || skinTemplates_.count(templateName)) ? kResultOk
                                                                                           : kResultFalse;
}

tresult SkinService::createPane(const char8* templateName, FUnknown* parent, FUnknown* controller)
{
    tresult result = canBuild(templateName, controller);
    if (result == kResultOk) {
        // Every successful build is recorded here, repeats included, while panes_ keeps one entry
        // for each parent and template name.
        built_.push_back(templateName);
        // A pane built again into the same place replaces the one shown there.
        std::erase_if(
            panes_, [&](const SkinPane& p) { return p.parent == parent && p.templateName == templateName; });
        panes_.push_back({ templateName, parent, IPtr<FUnknown>(controller) });
    }
    log_->add("skin.createPane " + quoted(templateName) + " " + log_->label(parent) + " "
        + log_->label(controller) + " -> " + std::to_string(result));
    return result;
}

FUnknown* SkinService::createWindow(const char8* templateName, FUnknown* controller)
{
    SkinWindow* window = nullptr;
    if (canBuild(templateName, controller) == kResultOk) {
        const XmlElement* t = templateOf(templateName);
        // Two integers, say 640 and 480, open the window at 640x480. Any other count, or a name
        // that skin.xml does not describe, gives 0x0.
        const std::vector<int> size = t ? t->integers("size") : std::vector<int> {};
        window = new SkinWindow(
            log_, templateName, controller,
            [this](SkinWindow* closed) {
                // The callback uses the service through this, which is why the destructor has to
                // close the windows before the service goes.
                std::erase_if(windows_, [closed](const IPtr<SkinWindow>& w) { return w.get() == closed; });
            },
            size.size() == 2 ? size[0] : 0, size.size() == 2 ? size[1] : 0);
        windows_.emplace_back(window);
        built_.push_back(templateName);
    }
    log_->add("skin.createWindow " + quoted(templateName) + " " + log_->label(controller) + " -> "
        + log_->label(static_cast<IHostWindow*>(window)));
    return window ? static_cast<IHostWindow*>(window) : nullptr;
}

tresult SkinService::setHostObject(FUnknown* object)
{
    log_->add("skin.setHostObject " + log_->label(object));
    hostObject_ = object;
    return kResultOk;
}

// The pointers are borrowed from windows_; closing a window removes the service's hold on it.
std::vector<SkinWindow*> SkinService::windows() const
{
    std::vector<SkinWindow*> out;
    for (const auto& w : windows_)
        out.push_back(w.get());
    return out;
}

} // namespace qb::testhost
