#pragma once
// The root object of a stand-in editor plug-in. One source, eight builds: QB_FX_BUILD picks
// the effect (StandInBuild), QB_FX_FAMILY the interfaces the root offers (1 channel effect,
// 2 amp model, 3 reverb). For tests, QB_FX_REFUSE_EDITORS=N makes the next N calls of
// createEditor (of any build) refuse, and QB_FX_EDITOR_SIZE=WxH makes editorSize report that size.
// [main-thread]

#include <QObject>
#include <QPointer>

#include "EffectStateComponent.h"
#include "StandInEditor.h"
#include "fxeditors/IQBEffect.h"

namespace qb::fxeditors {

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
                      public TypeAnswer<IQBEffectChGtrFx> {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "IQBEffect/1.0")
#if QB_FX_FAMILY == 1
    Q_INTERFACES(IQBEffect IQBEffectChFx)
#elif QB_FX_FAMILY == 2
    Q_INTERFACES(IQBEffect IQBEffectChFx IQBEffectChGtrFx)
#else
    Q_INTERFACES(IQBEffect IQBEffectLumQ)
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
    QBClassId classId() override;
    void presetClassIds(QList<QBClassId>& ids) override;
    void setSampleRate(int hz) override;

private:
    const StandInBuild& build_;
    EffectStateComponent component_;
    QPointer<StandInEditor> editor_;
    IQBMemAPI* api_ = nullptr;
    int unit_ = 0;
};

} // namespace qb::fxeditors
