// A parameter record's fields by name, so that its technique table, the command-line program,
// the exchange tests and the fuzz target reach every field through one list. An array field
// is listed element by element as `name[i]`.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrx {

struct FieldSlot {
    std::string name;
    float* real = nullptr; // exactly one of the two is set
    int* whole = nullptr;
};

class FieldList {
public:
    FieldList& Add(std::string name, float& field);
    FieldList& Add(std::string name, int& field);
    template <class T, std::size_t N>
    FieldList& Add(const std::string& name, std::array<T, N>& field)
    {
        for (std::size_t i = 0; i < N; ++i) Add(name + "[" + std::to_string(i) + "]", field[i]);
        return *this;
    }

    // The slot named `name`, or nullptr.
    const FieldSlot* Find(std::string_view name) const;
    const std::vector<FieldSlot>& Slots() const { return slots_; }

    // The field's value as a double (0 for an unknown name).
    double Get(std::string_view name) const;
    // Sets the field from a double: a float field takes the nearest float, an int field the
    // value truncated toward zero and saturated. Returns false for an unknown name.
    bool Set(std::string_view name, double value) const;

private:
    std::vector<FieldSlot> slots_;
};

} // namespace qrx
