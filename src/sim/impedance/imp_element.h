// The impedance circuit's element and wire records, the ten element types with their
// defaults and fitting bounds, and the fixed byte layouts in which files carry them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qrx {

// Element type codes as stored in every element record. Terminals use 0 after a clear and
// 45 (left) / 89 (right) once the editor has drawn them.
enum ImpElementType : int32_t {
    IMP_NONE = 0,
    IMP_R = 1,   // resistor
    IMP_C = 2,   // capacitor
    IMP_L = 3,   // inductor
    IMP_W = 4,   // Warburg
    IMP_Q = 5,   // constant phase element
    IMP_CC = 6,  // Cole-Cole
    IMP_CD = 7,  // Cole-Davidson
    IMP_OFD = 8, // open finite-length diffusion
    IMP_FD = 9,  // finite-length diffusion (closed)
    IMP_GI = 10, // Gerischer
    IMP_TERMINAL_LEFT = 45,
    IMP_TERMINAL_RIGHT = 89,
};

inline constexpr int kImpElementSlots = 21;    // slots 0..20, slot 0 unused
inline constexpr int kImpWireSlots = 41;       // slots 0..40, slot 0 unused
inline constexpr int kImpMaxElementCount = 20; // highest element slot a circuit may use
inline constexpr int kImpMaxWireCount = 40;
inline constexpr int kImpEditorElementLimit = 19; // the editor adds no element beyond slot 19
inline constexpr int kImpMaxParams = 5;
inline constexpr int kImpLinkSlots = 20; // slot 0 unused, slots 1..19 hold ends
inline constexpr int kImpMaxLinks = 19;
inline constexpr int kImpWirePoints = 21;
inline constexpr int kImpMaxRoutePoints = 19;

inline constexpr size_t kImpElementBytes = 276;    // in-memory record, version-1 files
inline constexpr size_t kImpOldElementBytes = 216; // version-0 records and data-file slots
inline constexpr size_t kImpWireBytes = 180;

inline constexpr int kImpLeftTerminalX = 300;
inline constexpr int kImpRightTerminalX = 9600;
inline constexpr int kImpTerminalY = 5000;

struct CImpElement {
    std::array<char, 12> m_szName{}; // NUL-terminated, at most 11 characters
    int32_t m_nType = 0;
    int32_t m_nX = 0; // left end; the right end is 400 units further right
    int32_t m_nY = 0;
    int32_t m_nParams = 1;
    std::array<float, kImpMaxParams> m_fValue{};
    int32_t m_nFree = 1;
    std::array<uint8_t, kImpMaxParams> m_bFixed{};
    std::array<float, kImpMaxParams> m_fLower{};
    std::array<float, kImpMaxParams> m_fUpper{};
    float m_fZRe = 0; // impedance at the frequency being computed
    float m_fZIm = 0;
    int32_t m_nLeftCount = 0;
    std::array<int32_t, kImpLinkSlots> m_nLeft{}; // signed element ends, slots 1..19
    int32_t m_nRightCount = 0;
    std::array<int32_t, kImpLinkSlots> m_nRight{};

    std::string Name() const;
    // Stores at most `maxChars` (and never more than 11) characters.
    void SetName(const std::string& name, size_t maxChars = 11);
    bool operator==(const CImpElement&) const = default;
};

struct CImpWire {
    int32_t m_nFrom = 0; // signed element ends
    int32_t m_nTo = 0;
    int32_t m_nPoints = 0; // route points 1..m_nPoints
    // Point 0 leaves the first end, points 1..m_nPoints are the route, point 20 meets the
    // second end.
    std::array<int32_t, kImpWirePoints> m_nPx{};
    std::array<int32_t, kImpWirePoints> m_nPy{};
    bool operator==(const CImpWire&) const = default;
};

// Everything of a type that placing, resetting bounds and the dialogs need.
struct ImpElementTypeInfo {
    int type;
    const char* name; // name given on placement
    int paramCount;
    float defaults[3];
    bool fixedOnPlacement[3];
    float lower[3];
    float upper[3];
};

// The info of types 1..10; nullptr for any other code.
const ImpElementTypeInfo* FindElementType(int type);

// A cleared element: empty bounds range (lower 1e20, upper 1e-20), one parameter, one free,
// second value 0.5, everything else 0.
void ClearElement(CImpElement& element);
// Name, type, parameter count, values, free count and fixed flags of a newly placed element of
// `type` (1..10); the fixed parameters get equal bounds; links emptied. False for other types.
bool PlaceElement(CImpElement& element, int type);
// Parameter count and fitting bounds of the element's type; other types are left unchanged.
void ResetElementBounds(CImpElement& element);

// Byte layouts, little-endian. `out` and `in` point at the record's size in bytes.
void StoreElementRecord(const CImpElement& element, uint8_t* out); // 276 bytes
void LoadElementRecord(const uint8_t* in, CImpElement& element);   // 276 bytes
// The first 216 bytes of the 276-byte record (data files' circuit slots): an end with more
// than four links keeps only its first four.
void StoreElementSlot(const CImpElement& element, uint8_t* out);
// Reads such a slot over `element`: its last 60 bytes of the record keep their values.
void LoadElementSlot(const uint8_t* in, CImpElement& element);
// The version-0 record: only its own fields are taken over `element`.
void StoreOldElementRecord(const CImpElement& element, uint8_t* out); // 216 bytes
void LoadOldElementRecord(const uint8_t* in, CImpElement& element);
void StoreWireRecord(const CImpWire& wire, uint8_t* out); // 180 bytes
void LoadWireRecord(const uint8_t* in, CImpWire& wire);

// A version-0 record read with LoadOldElementRecord gains the fields it lacks: parameter
// count (1 for types 1..4 and terminals, 2 for Q, the type's own count for the later types),
// one free parameter, parameters 1..4 fixed; a name byte 10 of 'T' is cleared and fixes the
// first parameter instead.
void CompleteOldElement(CImpElement& element);

// Repair of element records read from a data file's circuit block: a parameter count below 1
// (and the free count with it) becomes 1 for the types below 5 (the terminals included), 2 for
// type 5 and 3 above; a name byte 10 of 'T' fixes the first parameter and lowers the free
// count by one; name byte 10 is cleared whatever it holds.
void RepairDataFileElement(CImpElement& element);

// The circuit proper: element and wire tables with their counts.
struct ImpCircuit {
    int32_t m_nElements = 2; // highest element slot in use, 2 = terminals only
    int32_t m_nWires = 0;
    std::array<CImpElement, kImpElementSlots> m_elements{};
    std::array<CImpWire, kImpWireSlots> m_wires{};

    // n = 2, W = 0, every element slot cleared, terminals placed, every wire zeroed.
    void Clear();
    bool operator==(const ImpCircuit&) const = default;
};

} // namespace qrx
