// A dialog's members by name, as a parameter record of the other series hands them to a dialog
// class and takes them back. The record and the dialog meet only through the names the
// dialogs' parts give their members (`m_fInitE`, `m_iSegments`, `m_iSensIndex`).
#pragma once

#include <map>
#include <string>

namespace qrx {

// One member's value: a single-precision value or a whole number (an integer edit, a list
// position, a check box state).
struct MemberValue {
    bool whole = false;
    float real = 0.0f;
    int integer = 0;

    static MemberValue Real(float v) { return {false, v, 0}; }
    static MemberValue Whole(int v) { return {true, 0.0f, v}; }
    bool operator==(const MemberValue&) const = default;
};

using MemberBag = std::map<std::string, MemberValue>;

} // namespace qrx
