#pragma once
// Scripted platform halves of the edit field and the popup menu. The field is the editor's
// own drawn field; its platform half here only records the keyboard focus, and a test loses
// the focus through it. The popup records what it would show and answers with the next
// scripted choice (-1: dismissed).

#include <cstdint>
#include <deque>
#include <vector>

#include "gui/widgets/OMatrixMenu.h"
#include "gui/widgets/OTextEdit.h"

namespace qb::test {

// Outlives the fields made with it.
struct FieldRecord {
    int32_t focusTaken = 0;
    int32_t focusReleased = 0;
};

class ScriptedTextField final : public OTextFieldImp {
public:
    explicit ScriptedTextField(FieldRecord& record)
        : record_(record)
    {
    }

protected:
    void takeFocus() override { ++record_.focusTaken; }
    void releaseFocus() override { ++record_.focusReleased; }

private:
    FieldRecord& record_;
};

// Outlives the menus made with it.
struct MenuScript {
    // Answers in order; without one the popup is dismissed.
    std::deque<int32_t> answers;
    // Every popup shown.
    std::vector<OPopupDesc> shown;
};

class ScriptedMenuImp final : public OMatrixMenuImp {
public:
    explicit ScriptedMenuImp(MenuScript& script)
        : script_(script)
    {
    }

protected:
    int32_t runPopup(const OPopupDesc& popup) override
    {
        script_.shown.push_back(popup);
        if (script_.answers.empty())
            return -1;
        const int32_t answer = script_.answers.front();
        script_.answers.pop_front();
        return answer;
    }

private:
    MenuScript& script_;
};

} // namespace qb::test
