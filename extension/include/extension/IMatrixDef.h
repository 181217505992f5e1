#pragma once
// The cells of a host matrix control (rows of a routing matrix with named columns), as a
// controller defines them. The host asks for cell texts and states and passes the user's
// edits back. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IMatrixDef {
public:
    // *text is pointed at the cell's text (valid until the next text request of this
    // definition); left as it was when the cell has none.
    virtual tresult getCellText(int32 row, const char8* column, const char16** text) = 0;
    // The user typed text into the cell.
    virtual tresult setCellText(int32 row, const char8* column, const char16* text) = 0;
    // *state 1 when the cell is marked (a check mark), else 0.
    virtual tresult getCellState(int32 row, const char8* column, uint8* state) = 0;
    // The user marked the cell.
    virtual tresult setCellState(int32 row, const char8* column, int32 unused) = 0;

protected:
    ~IMatrixDef() = default;
};

// A matrix value's own interface, through which its definition is given.
class IMatrixValue : public FUnknown {
public:
    // {27394E7F-5D12-4630-9A0A-04BBC58F9AAF}
    static constexpr TUID iid = QB_TUID(0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF);
    // The definition (not held; null: none).
    virtual tresult setMatrixDef(IMatrixDef* definition) = 0;
    // The host reads the row's cells again.
    virtual tresult refreshRow(int32 row) = 0;
    virtual int32 getRowCount() = 0;
};

} // namespace Kolvarden
