#include "sim/impedance/circuit_record_conversion.h"

#include <cstring>
#include <memory>

#include "document/lb_doc.h"
#include "files/data_file_rec.h"
#include "sim/impedance/imp_sim.h"

namespace qrx {

// Both sides hold the same fields in the same order; the byte images are the common
// ground, so a field added on one side cannot be mapped to the wrong one silently.
static_assert(ImpElementRecord::kStoredSize == kImpElementBytes);
static_assert(ImpElementRecordV0::kStoredSize == kImpOldElementBytes);
static_assert(ImpWireRecord::kStoredSize == kImpWireBytes);

ImpElementRecord ToDataFileRecord(const CImpElement& element)
{
    ImpElementRecord r;
    std::memcpy(r.name.data(), element.m_szName.data(), 12);
    r.type = element.m_nType;
    r.x = element.m_nX;
    r.y = element.m_nY;
    r.paramCount = element.m_nParams;
    for (int k = 0; k < kImpMaxParams; ++k) {
        r.param[k] = element.m_fValue[k];
        r.fixed[k] = element.m_bFixed[k];
        r.lower[k] = element.m_fLower[k];
        r.upper[k] = element.m_fUpper[k];
    }
    r.freeCount = element.m_nFree;
    r.extra = {element.m_fZRe, element.m_fZIm};
    r.leftCount = element.m_nLeftCount;
    r.rightCount = element.m_nRightCount;
    for (int k = 0; k < kImpLinkSlots; ++k) {
        r.left[k] = element.m_nLeft[k];
        r.right[k] = element.m_nRight[k];
    }
    return r;
}

CImpElement FromDataFileRecord(const ImpElementRecord& r)
{
    CImpElement e;
    std::memcpy(e.m_szName.data(), r.name.data(), 12);
    e.m_nType = r.type;
    e.m_nX = r.x;
    e.m_nY = r.y;
    e.m_nParams = r.paramCount;
    for (int k = 0; k < kImpMaxParams; ++k) {
        e.m_fValue[k] = r.param[k];
        e.m_bFixed[k] = r.fixed[k];
        e.m_fLower[k] = r.lower[k];
        e.m_fUpper[k] = r.upper[k];
    }
    e.m_nFree = r.freeCount;
    e.m_fZRe = r.extra[0];
    e.m_fZIm = r.extra[1];
    e.m_nLeftCount = r.leftCount;
    e.m_nRightCount = r.rightCount;
    for (int k = 0; k < kImpLinkSlots; ++k) {
        e.m_nLeft[k] = r.left[k];
        e.m_nRight[k] = r.right[k];
    }
    return e;
}

ImpWireRecord ToDataFileRecord(const CImpWire& w)
{
    ImpWireRecord r;
    r.from = w.m_nFrom;
    r.to = w.m_nTo;
    r.pointCount = w.m_nPoints;
    for (int k = 0; k < kImpWirePoints; ++k) {
        r.points[2 * k] = w.m_nPx[k];
        r.points[2 * k + 1] = w.m_nPy[k];
    }
    return r;
}

CImpWire FromDataFileRecord(const ImpWireRecord& r)
{
    CImpWire w;
    w.m_nFrom = r.from;
    w.m_nTo = r.to;
    w.m_nPoints = r.pointCount;
    for (int k = 0; k < kImpWirePoints; ++k) {
        w.m_nPx[k] = r.points[2 * k];
        w.m_nPy[k] = r.points[2 * k + 1];
    }
    return w;
}

void FillRecordCircuit(CDataFileRec& rec, const CLbDoc& doc)
{
    const ImpCircuit* circuit = doc.m_circuitBlock.get();
    if (!circuit) return;
    rec.m_nElementWord = circuit->m_nElements;
    rec.m_nWires = circuit->m_nWires;
    for (size_t k = 0; k < rec.m_elements.size(); ++k) rec.m_elements[k] = ToDataFileRecord(circuit->m_elements[k]);
    for (size_t k = 0; k < rec.m_wires.size(); ++k) rec.m_wires[k] = ToDataFileRecord(circuit->m_wires[k]);
}

bool TakeRecordCircuit(const CDataFileRec& rec, CLbDoc& doc)
{
    ImpCircuit circuit;
    circuit.m_nElements = rec.m_nElementWord;
    circuit.m_nWires = rec.m_nWires;
    for (size_t k = 0; k < rec.m_elements.size(); ++k) circuit.m_elements[k] = FromDataFileRecord(rec.m_elements[k]);
    for (size_t k = 0; k < rec.m_wires.size(); ++k) circuit.m_wires[k] = FromDataFileRecord(rec.m_wires[k]);
    doc.m_circuitBlock = std::make_shared<const ImpCircuit>(circuit);
    std::shared_ptr<CImpSim> sim = doc.m_impSim ? doc.m_impSim : std::make_shared<CImpSim>();
    if (!sim->TakeDataFileCircuit(circuit)) return false;
    // The block saved with the data is the circuit as the editor repaired it on taking it.
    doc.m_circuitBlock = std::make_shared<const ImpCircuit>(static_cast<const ImpCircuit&>(*sim));
    doc.m_impSim = std::move(sim);
    return true;
}

void InstallCircuitFileBlock(CLbDoc& doc)
{
    CLbDoc* d = &doc;
    doc.m_simFileBlocks.fillCircuit = [d](CDataFileRec& rec) { FillRecordCircuit(rec, *d); };
    doc.m_simFileBlocks.takeCircuit = [d](const CDataFileRec& rec) { return TakeRecordCircuit(rec, *d); };
}

} // namespace qrx
