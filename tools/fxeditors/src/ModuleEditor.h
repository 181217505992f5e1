#pragma once
// The widget an effect window gets from createEditor: an instance of the effect module with
// its own editor view attached to this widget's native window, as a DAW shows it. Where no X
// display exists, or the view cannot be attached, a plain page of the effect's parameters
// takes its place. The widget takes the editor's size and follows it. For the channel strip
// the module build follows the pairing of the channel shown (mono or stereo strip): the
// instance is made again when it changes. [main-thread]

#include <QPointer>
#include <QWidget>

#include <memory>

#include "fxeditors/IQBEffect.h"
#include "memapi/IQBMemAPI.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/IPlugView.h"

namespace qb::fxeditors {

class HostedModule;
class ParameterPage;
class QtRunLoop;
class ViewFrame;

// What the window has handed over so far.
struct DeviceLink {
    IQBMemAPI* api = nullptr;
    int unit = 0;
    bool pair = false;
    int sampleRate = 0; // 0: not given yet
};

class ModuleEditor : public QWidget {
    Q_OBJECT
    // What the window handed over, as the effect uses it.
    Q_PROPERTY(int unit READ unit)
    Q_PROPERTY(bool linked READ linked)
    Q_PROPERTY(int sampleRate READ sampleRate)
public:
    // Takes its own reference on the link's server.
    ModuleEditor(QWidget* parent, QtRunLoop* loop, const DeviceLink& link);
    // The view goes before the module, and both before the native window.
    ~ModuleEditor() override;

    void setMemoryApi(IQBMemAPI* api);
    void setUnit(int unit);
    void setLinked(bool pair);
    void setSampleRate(int hz);

    int unit() const { return link_.unit; }
    bool linked() const { return link_.pair; }
    int sampleRate() const { return link_.sampleRate; }

    // Null when the module could not be made.
    HostedModule* module() const { return module_.get(); }
    // The system's error number of the last build that showed nothing for want of a resource
    // (ENOMEM: memory for the module, its view or its bitmaps could not be had); 0 otherwise.
    int failure() const { return failure_; }
    // The class id of the module build in use.
    QBClassId classId() const;
    // The editor view is attached (false: the plain page, or nothing).
    bool showsEditorView() const { return view_ && attached_; }
    QSize sizeHint() const override;

    // The frame's answer to a view that asks for another size. [main-thread]
    void viewResized(int width, int height);

private:
    // buildParts, and on an allocation that fails, nothing kept and failure() set.
    void build();
    void buildParts();
    void tearDown();

    QtRunLoop* loop_;
    DeviceLink link_;
    bool builtPair_ = false;
    std::unique_ptr<HostedModule> module_;
    Kolvarden::IPtr<Kolvarden::IPlugView> view_;
    Kolvarden::IPtr<ViewFrame> frame_;
    bool attached_ = false;
    QPointer<ParameterPage> page_;
    QSize size_;
    int failure_ = 0;
};

} // namespace qb::fxeditors
