// Feeds arbitrary bytes to the ".imp" reader and, when it accepts them, runs the accepted
// circuit through the simulator, which must stay within its tables and never hang. Each input
// has its circuit and its reducer to itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/impedance/element_impedance.h"
#include "sim/impedance/imp_file.h"
#include "sim/impedance/network_reduction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qrx;
    // A circuit and a reducer of this input's own: nothing of the input before reaches it.
    auto circuit = std::make_unique<ImpCircuit>();
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    if (ParseImpFile(bytes, *circuit) != ImpFileStatus::Ok) return 0;

    // Write it back: the accepted circuit must serialise and parse again.
    auto again = std::make_unique<ImpCircuit>();
    if (ParseImpFile(SerializeImpFile(*circuit), *again) != ImpFileStatus::Ok) __builtin_trap();

    auto reducer = std::make_unique<ImpNetworkReducer>();
    for (float w : {0.0f, 1.0f, 6283.0f}) {
        for (int k = 3; k <= circuit->m_nElements; ++k)
            ComputeElementImpedance(circuit->m_elements[k], w, __builtin_sqrtf(w));
        float re = 0, im = 0;
        if (TerminalsConnected(circuit->m_elements, circuit->m_nElements) &&
            !reducer->Reduce(circuit->m_elements, circuit->m_nElements, re, im))
            NodalImpedance(circuit->m_elements, circuit->m_nElements, re, im);
    }
    return 0;
}
