#include "emulator/ac_cell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "sim/impedance/element_impedance.h"
#include "sim/impedance/imp_file.h"

namespace qrx::emulator {

namespace {

constexpr double kPi = 3.14159265358979323846;

// "kind:v1,v2,..." split into the kind and its positive numbers.
bool SplitSpec(const std::string& spec, std::string& kind, std::vector<double>& values, std::string& error)
{
    const auto colon = spec.find(':');
    if (colon == std::string::npos) {
        error = "The cell \"" + spec + "\" needs its values after a colon (for example r:1000).";
        return false;
    }
    kind = spec.substr(0, colon);
    std::stringstream rest(spec.substr(colon + 1));
    std::string item;
    values.clear();
    while (std::getline(rest, item, ',')) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        if (item.empty() || !end || *end != '\0' || !(v > 0) || !std::isfinite(v)) {
            error = "Bad value \"" + item + "\" in the cell \"" + spec + "\".";
            return false;
        }
        values.push_back(v);
    }
    const size_t want = kind == "r" ? 1 : kind == "rc" ? 2 : kind == "randles" ? 3 : 0;
    if (want == 0) {
        error = "Unknown cell \"" + kind + "\": use r:R, rc:R,C or randles:Ru,Rct,Cdl.";
        return false;
    }
    if (values.size() != want) {
        error = "The cell \"" + spec + "\" needs " + std::to_string(want) + " value(s).";
        return false;
    }
    return true;
}

} // namespace

bool ParseCellSpec(const std::string& spec, std::string& error)
{
    std::string kind;
    std::vector<double> values;
    return SplitSpec(spec, kind, values, error);
}

AcCell::AcCell()
{
    std::string ignored;
    Configure({}, CellParams{}, ignored);
}

void AcCell::AddElement(int type, float p0, float p1, int nodeLeft, int nodeRight)
{
    const int k = ++circuit_.m_nElements;
    CImpElement& e = circuit_.m_elements[static_cast<size_t>(k)];
    PlaceElement(e, type);
    e.m_fValue[0] = p0;
    e.m_fValue[1] = p1;
    const int nodes = std::max(nodeLeft, nodeRight) + 1;
    if (static_cast<int>(nodeEnds_.size()) < nodes) nodeEnds_.resize(static_cast<size_t>(nodes));
    nodeEnds_[static_cast<size_t>(nodeLeft)].push_back(-k);
    nodeEnds_[static_cast<size_t>(nodeRight)].push_back(k);
}

void AcCell::LinkNodes()
{
    // The ends of every node in a chain, as drawn wires join them.
    auto add = [this](int end, int other) {
        CImpElement& e = circuit_.m_elements[static_cast<size_t>(std::abs(end))];
        int32_t& count = end > 0 ? e.m_nRightCount : e.m_nLeftCount;
        auto& list = end > 0 ? e.m_nRight : e.m_nLeft;
        list[static_cast<size_t>(++count)] = other;
    };
    for (const auto& node : nodeEnds_)
        for (size_t i = 1; i < node.size(); ++i) {
            add(node[i - 1], node[i]);
            add(node[i], node[i - 1]);
        }
}

bool AcCell::Configure(const AcCellOptions& options, const CellParams& dc, std::string& error)
{
    ImpCircuit circuit;
    circuit.Clear();
    std::string description;
    int rct = 0;
    if (!options.impFile.empty()) {
        std::ifstream in(options.impFile, std::ios::binary);
        if (!in) {
            error = "Cannot read the circuit file " + options.impFile + ".";
            return false;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (ParseImpFile(bytes, circuit) != ImpFileStatus::Ok) {
            error = "The circuit file " + options.impFile + " is not a valid \".imp\" file.";
            return false;
        }
        circuit_ = circuit;
        description = "circuit " + options.impFile;
    } else {
        std::string kind = "randles";
        std::vector<double> v{dc.ru, dc.r, dc.c};
        if (!options.spec.empty() && !SplitSpec(options.spec, kind, v, error)) return false;
        circuit_ = circuit;
        nodeEnds_.assign(2, {});
        nodeEnds_[0].push_back(1);  // the left terminal's right end
        nodeEnds_[1].push_back(-2); // the right terminal's left end
        const auto f = [](double x) { return static_cast<float>(x); };
        if (kind == "r") {
            AddElement(IMP_R, f(v[0]), 0.5f, 0, 1);
        } else if (kind == "rc") {
            AddElement(IMP_R, f(v[0]), 0.5f, 0, 2);
            AddElement(IMP_C, f(v[1]), 0.5f, 2, 1);
        } else {
            AddElement(IMP_R, f(v[0]), 0.5f, 0, 2);
            AddElement(IMP_R, f(v[1]), 0.5f, 2, 1);
            rct = circuit_.m_nElements;
            AddElement(IMP_C, f(v[2]), 0.5f, 2, 1);
        }
        LinkNodes();
        description = options.spec.empty() ? "the DC cell's Ru + R||C" : options.spec;
    }
    options_ = options;
    description_ = description;
    rctElement_ = rct;
    rct_ = rct > 0 ? circuit_.m_elements[static_cast<size_t>(rct)].m_fValue[0] : 0.0f;
    noise_.seed(options.noiseSeed);
    normal_.reset();
    ++generation_;
    return true;
}

std::complex<double> AcCell::Impedance(double hz)
{
    const float w = static_cast<float>(2.0 * kPi * hz);
    const float sqrtW = std::sqrt(w);
    const int n = std::clamp(circuit_.m_nElements, 0, kImpMaxElementCount);
    for (int k = 3; k <= n; ++k) ComputeElementImpedance(circuit_.m_elements[static_cast<size_t>(k)], w, sqrtW);
    float re = kImpOpenResult, im = kImpOpenResult;
    if (!TerminalsConnected(circuit_.m_elements, n)) return {1e37, 0.0};
    if (!reducer_.Reduce(circuit_.m_elements, n, re, im)) NodalImpedance(circuit_.m_elements, n, re, im);
    if (re >= 1e36f && im >= 1e36f) return {1e37, 0.0};
    // A short (or a circuit that reduces to nothing finite) drives the converter to its ends
    // instead of giving non-finite readings.
    const std::complex<double> z(re, im);
    if (!std::isfinite(re) || !std::isfinite(im) || std::abs(z) < 1e-6) return {1e-6, 0.0};
    return z;
}

double AcCell::RctFactor(double volts, double seconds) const
{
    if (options_.rctPerHour == 0.0 && options_.rctDecadesPerVolt == 0.0) return 1.0;
    const double factor =
        (1.0 + options_.rctPerHour * seconds / 3600.0) * std::pow(10.0, options_.rctDecadesPerVolt * volts);
    return std::isfinite(factor) && factor > 1e-9 ? factor : 1e-9;
}

std::complex<double> AcCell::ImpedanceAt(double hz, double volts, double seconds)
{
    if (rctElement_ <= 0) return Impedance(hz);
    const double factor = RctFactor(volts, seconds);
    if (factor == 1.0) return Impedance(hz);
    float& value = circuit_.m_elements[static_cast<size_t>(rctElement_)].m_fValue[0];
    value = static_cast<float>(rct_ * factor);
    const std::complex<double> z = Impedance(hz);
    value = rct_;
    return z;
}

double AcCell::Noise()
{
    if (options_.noiseVolts <= 0) return 0.0;
    return options_.noiseVolts * normal_(noise_);
}

} // namespace qrx::emulator
