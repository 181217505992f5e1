#pragma once
// The reverb plug-in's editor: 530 x 450 pixels on the hover editor, with the decay graph and
// its parameter handles, a fold-out parameter box of value fields, the zoom controls of the
// graph's time axis and an about box. Its background and the strips of its type-aware
// controls follow the reverb type. It reads the storage's view settings (zoom step, auto
// zoom, parameter box open) when it opens and writes them back when it closes.
// [main-thread]

#include <cstdint>
#include <vector>

#include "gui/widgets/OOldGuiEditor.h"
#include "reverb/ReverbDisplayModel.h"
#include "reverb/ReverbType.h"

namespace qb::reverb {

class OSReverbGraph;
class OSReverbParaBox;
class OSReverbStorage;
class OSReverbType;

// Editor-only tags.
inline constexpr int32_t kTagAboutPicture = 1004;
inline constexpr int32_t kTagAbout = 30000;
inline constexpr int32_t kTagLogo = 30001;

class OSReverbEditor : public OOldHoverGuiEditor {
public:
    static constexpr int32_t kWidth = 530;
    static constexpr int32_t kHeight = 450;
    static constexpr ORect kGraphRect { 13, 30, 517, 402 };

    // type: the build's, used when the storage is not the reverb's.
    OSReverbEditor(OEditorWrapper* link, ReverbType type);
    ~OSReverbEditor() override;

    // Builds the panes from the storage and applies its view settings.
    void onOpen() override;
    // Writes the view settings back and forgets the panes.
    void onClose() override;
    // The framework's handling, then the graph hears it; the zoom controls' tags zoom, and a
    // Room Size change shows Reverb Time's text again (it depends on the room).
    void setParameter(int32_t index, float value) override;
    // The logo shows the about box, the about box hides itself.
    void onControlChanged(int32_t index, float value) override;

    // 0 hall, 1 room, 2 plate: the type-aware panes, the background and the graph's model.
    void setReverbType(int32_t type);
    // Limited to 0..8.
    void setZoomStep(int32_t step);
    void setAutoZoom(bool on);
    // At once, without the slide.
    void setParameterBoxOpen(bool open);

    OSReverbGraph* graph() const { return graph_; }
    OSReverbParaBox* parameterBox() const { return paraBox_; }
    OSReverbStorage* storage() const { return storage_; }
    ReverbDisplayModel& model() { return model_; }
    int32_t reverbType() const { return type_; }

private:
    void buildGraph();
    void buildZoomControls();
    void buildParameterBox();
    void buildAboutBox();

    ReverbDisplayModel model_;
    std::vector<OSReverbType*> typeAware_;
    OSReverbStorage* storage_ = nullptr;
    OSReverbGraph* graph_ = nullptr;
    OSReverbParaBox* paraBox_ = nullptr;
    ReverbType buildType_;
    int32_t type_ = 0;
};

} // namespace qb::reverb
