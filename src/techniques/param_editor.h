// The seam between the parameter record and the technique dialogs. The dialogs and the edit
// driver that picks one by technique and model, copies the record into it and back and then
// checks live elsewhere; they install themselves here so the record does not depend on them.
#pragma once

namespace qrx {

class CParamSmC;
class CParamSmD;

class ParamEditor {
public:
    virtual ~ParamEditor() = default;
    // Runs the technique's dialog on `record`; returns 1 after OK, 0 after Cancel or when no
    // dialog serves the technique.
    virtual int EditParameters(CParamSmD& record) = 0;
    // The same for the predecessor's record; an editor without its dialogs shows none (1).
    virtual int EditParameters(CParamSmC& record)
    {
        (void)record;
        return 1;
    }
};

void SetParamEditor(ParamEditor* editor); // not owned; nullptr removes it
ParamEditor* GetParamEditor();

} // namespace qrx
