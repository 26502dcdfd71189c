#include "sim/impedance/imp_file.h"

#include <algorithm>
#include <memory>

namespace qrx {

namespace {

bool EndFits(int32_t end) { return end >= -kImpMaxElementCount && end <= kImpMaxElementCount; }

// Link counts within the lists, and every listed end within the element table.
bool RecordCountsFit(const CImpElement& e)
{
    if (e.m_nLeftCount < 0 || e.m_nLeftCount > kImpMaxLinks || e.m_nRightCount < 0 || e.m_nRightCount > kImpMaxLinks)
        return false;
    for (int i = 1; i <= e.m_nLeftCount; ++i)
        if (!EndFits(e.m_nLeft[i])) return false;
    for (int i = 1; i <= e.m_nRightCount; ++i)
        if (!EndFits(e.m_nRight[i])) return false;
    return true;
}

} // namespace

void WriteCircuitBody(const ImpCircuit& c, int version, ByteWriter& out)
{
    const int wires = std::clamp(c.m_nWires, 0, kImpMaxWireCount);
    const int elements = std::clamp(c.m_nElements, 0, kImpMaxElementCount);
    const bool old = version == 0;
    out.WriteInt32(wires);
    uint8_t buffer[kImpElementBytes];
    for (int k = 1; k <= wires; ++k) {
        StoreWireRecord(c.m_wires[k], buffer);
        out.WriteBytes(buffer, kImpWireBytes);
    }
    out.WriteInt32(elements + (old ? 0 : 1000));
    for (int k = 1; k <= elements; ++k) {
        if (old) {
            StoreOldElementRecord(c.m_elements[k], buffer);
            out.WriteBytes(buffer, kImpOldElementBytes);
        } else {
            StoreElementRecord(c.m_elements[k], buffer);
            out.WriteBytes(buffer, kImpElementBytes);
        }
    }
}

ImpFileStatus ReadCircuitBody(ByteReader& in, ImpCircuit& c, int* versionOut)
{
    int32_t wires = 0;
    if (!in.ReadInt32(wires)) return ImpFileStatus::Short;
    if (wires < 0 || wires > kImpMaxWireCount) return ImpFileStatus::BadCounts;
    uint8_t buffer[kImpElementBytes];
    for (int k = 1; k <= wires; ++k) {
        if (!in.ReadBytes(buffer, kImpWireBytes)) return ImpFileStatus::Short;
        LoadWireRecord(buffer, c.m_wires[k]);
        const CImpWire& w = c.m_wires[k];
        if (w.m_nPoints < 0 || w.m_nPoints > kImpMaxRoutePoints || !EndFits(w.m_nFrom) || !EndFits(w.m_nTo))
            return ImpFileStatus::BadCounts;
    }
    int32_t word = 0;
    if (!in.ReadInt32(word)) return ImpFileStatus::Short;
    const int version = word / 1000;
    const int elements = word - 1000 * version;
    if (version < 0 || version >= 2) return ImpFileStatus::BadVersion;
    if (elements < 2 || elements > kImpMaxElementCount) return ImpFileStatus::BadCounts;
    const size_t size = version == 1 ? kImpElementBytes : kImpOldElementBytes;
    for (int k = 1; k <= elements; ++k) {
        if (!in.ReadBytes(buffer, size)) return ImpFileStatus::Short;
        CImpElement& e = c.m_elements[k];
        if (version == 1) {
            LoadElementRecord(buffer, e);
        } else {
            ClearElement(e);
            LoadOldElementRecord(buffer, e);
            CompleteOldElement(e);
        }
        if (!RecordCountsFit(e)) return ImpFileStatus::BadCounts;
        if (k >= 3 && (e.m_nType < 0 || e.m_nType > IMP_GI)) return ImpFileStatus::BadCounts;
    }
    c.m_nWires = wires;
    c.m_nElements = elements;
    if (versionOut) *versionOut = version;
    return ImpFileStatus::Ok;
}

std::string SerializeImpFile(const ImpCircuit& circuit, int version)
{
    ByteWriter out;
    out.WriteBytes(kImpFileSignature.data(), kImpFileSignature.size());
    WriteCircuitBody(circuit, version, out);
    return out.Take();
}

ImpFileStatus ParseImpFile(std::string_view bytes, ImpCircuit& circuit, int* version)
{
    if (bytes.size() < kImpFileSignature.size() || bytes.substr(0, kImpFileSignature.size()) != kImpFileSignature)
        return ImpFileStatus::BadSignature;
    ByteReader in(bytes);
    in.Skip(kImpFileSignature.size());
    auto scratch = std::make_unique<ImpCircuit>(circuit);
    const ImpFileStatus status = ReadCircuitBody(in, *scratch, version);
    if (status == ImpFileStatus::Ok) circuit = *scratch;
    return status;
}

} // namespace qrx
