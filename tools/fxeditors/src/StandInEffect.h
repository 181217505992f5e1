#pragma once
// The root object of an effect-editor plug-in. One source, eight builds: QB_FX_BUILD picks the
// effect (StandInBuild) and with QB_FX_FAMILY the module compiled in, whose instances the
// editors host; QB_FX_FAMILY also picks the interfaces the root offers (1 channel effect, 2
// amp model, 3 reverb). The window's device, unit, pairing and sample rate are kept for the
// next editor and passed to the editor made last. For tests, QB_FX_REFUSE_EDITORS=N makes the
// next N calls of createEditor (of any build) refuse, and QB_FX_EDITOR_SIZE=WxH makes
// editorSize report that size. [main-thread]

#include <QObject>
#include <QPointer>

#include "ModuleComponent.h"
#include "ModuleEditor.h"
#include "fxeditors/IQBEffect.h"
#include "sdk/base/IPtr.h"

namespace qb::fxeditors {

class QtRunLoop;

// One of the effect-type interfaces, answering a fixed type.
template <class Interface> class TypeAnswer : public Interface {
public:
    explicit TypeAnswer(int type)
        : type_(type)
    {
    }
    int effectType() override { return type_; }

private:
    int type_;
};

class StandInEffect : public QObject,
                      public IQBEffect,
                      public TypeAnswer<IQBEffectChFx>,
                      public TypeAnswer<IQBEffectLumQ>,
                      public TypeAnswer<IQBEffectChGtrFx>,
                      public IQBEffectEarlierPresets,
                      public IQBEffectEditorFailure {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "IQBEffect/1.0")
#if QB_FX_FAMILY == 1
    Q_INTERFACES(IQBEffect IQBEffectChFx IQBEffectEarlierPresets IQBEffectEditorFailure)
#elif QB_FX_FAMILY == 2
    Q_INTERFACES(IQBEffect IQBEffectChFx IQBEffectChGtrFx IQBEffectEarlierPresets IQBEffectEditorFailure)
#else
    Q_INTERFACES(IQBEffect IQBEffectLumQ IQBEffectEarlierPresets IQBEffectEditorFailure)
#endif

public:
    StandInEffect();
    ~StandInEffect() override;

    int reserved0() override
    {
        return 0;
    }
    QWidget* createEditor(QWidget* parent, int productId) override;
    void setMemoryApi(IQBMemAPI* api) override;
    void setUnit(int unit) override;
    QSize editorSize() override;
    void setLinked(bool linked) override;
    Kolvarden::Vst::IComponent* component() override
    {
        return &component_;
    }
    // The id of the module build the editor made last hosts (the stereo strip's for a pair,
    // the mono strip's otherwise).
    QBClassId classId() override;
    // That id first, then the other strip build's.
    void presetClassIds(QList<QBClassId>& ids) override;
    void setSampleRate(int hz) override;

    bool loadEarlierState(const QByteArray& chunk) override;

    int editorFailure() override
    {
        return editorFailure_;
    }

private:
    HostedModule* currentModule() const;

    Kolvarden::IPtr<QtRunLoop> loop_;
    DeviceLink link_;
    QPointer<ModuleEditor> editor_;
    ModuleComponent component_;
    int editorFailure_ = 0;
};

} // namespace qb::fxeditors
