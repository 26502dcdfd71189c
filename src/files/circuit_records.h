// Plain records of the impedance circuit and the CV simulation mechanism as a ".bin" data
// file stores them. They mirror the stored bytes field by field; the circuit editor and the
// mechanism parser convert them into their own objects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qrx {

inline constexpr int kImpMaxElements = 20; // entries 1..20 of the element table
inline constexpr int kImpMaxWires = 40;    // entries 1..40 of the wire table
inline constexpr int kImpWireRoutePoints = 21;
inline constexpr int kImpWireLinks = 20; // wire numbers per element side

// One circuit element, 276 bytes in the file (format 1).
struct ImpElementRecord {
    static constexpr size_t kStoredSize = 276;

    std::array<char, 12> name{}; // 11 characters, then one pad byte; in old records an
                                 // eleventh character 'T' marks a fixed first parameter
    int32_t type = 0;            // 1..10
    int32_t x = 0;
    int32_t y = 0;
    int32_t paramCount = 0;
    std::array<float, 5> param{};
    int32_t freeCount = 0;          // the word before the fixed flags
    std::array<uint8_t, 8> fixed{}; // five flags, then three pad bytes
    std::array<float, 5> lower{};
    std::array<float, 5> upper{};
    std::array<float, 2> extra{};
    int32_t leftCount = 0;
    std::array<int32_t, kImpWireLinks> left{};
    int32_t rightCount = 0;
    std::array<int32_t, kImpWireLinks> right{};

    void Store(uint8_t* out) const; // kStoredSize bytes
    void Load(const uint8_t* in);   // kStoredSize bytes
    bool operator==(const ImpElementRecord&) const = default;
};

// The version-0 element, 216 bytes; read only from old data files.
struct ImpElementRecordV0 {
    static constexpr size_t kStoredSize = 216;

    std::array<char, 12> name{};
    int32_t type = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::array<float, 2> param{};
    std::array<float, 2> extra{};
    float lower0 = 0;
    float upper0 = 0;
    int32_t leftCount = 0;
    std::array<int32_t, kImpWireLinks> left{};
    int32_t rightCount = 0;
    std::array<int32_t, kImpWireLinks> right{};

    void Store(uint8_t* out) const;
    void Load(const uint8_t* in);
    // The element that this old record stands for: the stored fields, then the defaults of
    // the fields the old record lacked (parameter count, bounds and fixed flags).
    ImpElementRecord Convert() const;
    bool operator==(const ImpElementRecordV0&) const = default;
};

// One wire, 180 bytes: two end elements (negative for a left end), the number of route
// points and 21 route points.
struct ImpWireRecord {
    static constexpr size_t kStoredSize = 180;

    int32_t from = 2;
    int32_t to = 1;
    int32_t pointCount = 0;
    std::array<int32_t, 2 * kImpWireRoutePoints> points{}; // x0, y0, x1, y1, ...

    void Store(uint8_t* out) const;
    void Load(const uint8_t* in);
    bool operator==(const ImpWireRecord&) const = default;
};

// The counts inside the records that the circuit code indexes with: route points 0..19,
// wire numbers per side 0..19, parameters at most 5 (0 or less is repaired on loading).
inline constexpr int32_t kImpMaxRouteCount = kImpWireRoutePoints - 2;
inline constexpr int32_t kImpMaxLinkCount = kImpWireLinks - 1;
inline constexpr int32_t kImpMaxParamCount = 5;
bool ElementRecordInBounds(const ImpElementRecord& element);
bool WireRecordInBounds(const ImpWireRecord& wire);

// A terminal element of a new circuit: the left one at (300, 5000), the right one at
// (9600, 5000).
ImpElementRecord MakeTerminalElement(bool left);

// Little-endian helpers shared by the records.
void StoreLe32(uint8_t* out, uint32_t value);
uint32_t LoadLe32(const uint8_t* in);

} // namespace qrx
