// The sections of a ".bin" file behind the data points (the CV simulation mechanism and the
// impedance circuit), the technique check, and the loading of an X-Y file (files/xy_file.h).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "files/data_file_rec.h"
#include "files/xy_file.h"
#include "link/protocol_constants.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

void CDataFileRec::TransferMechanism()
{
    const int w1 = m_nWidth1, w2 = m_nWidth2;
    Int(m_mechWord[0], w2);
    Int(m_mechWord[1], w2);
    for (int k = 0; k < 4; ++k) ScratchInt(w2);
    for (int k = 2; k < 6; ++k) Int(m_mechWord[k], w1);
    for (int k = 0; k < 4; ++k) ScratchInt(w1);
    Float(m_mechTemp);
    if (m_mechArea <= 0) m_mechArea = 1;
    Float(m_mechArea);
    if (m_mechArea <= 0) m_mechArea = 1;
    Float(m_mechR);
    Float(m_mechC);
    for (int r = 0; r < kMechReactionRows; ++r) {
        Float(m_mechE0[r]);
        Float(m_mechK[r]);
        Float(m_mechAlpha[r]);
    }
    for (int r = 0; r < kMechSpeciesRows; ++r) {
        Float(m_mechConc[r]);
        Float(m_mechD[r]);
    }
    for (int k = 0; k < 20; ++k) ScratchFloat();
    TransferBytes(m_mechSpecies.data(), m_mechSpecies.size());
    TransferBytes(m_mechReactions.data(), m_mechReactions.size());
    AnsiText(m_strMechanism, kMaxAnsiStringBytes, true);
}

void CDataFileRec::TransferCircuit()
{
    uint8_t buffer[ImpElementRecord::kStoredSize];

    Int(m_nWires, 4);
    if (m_bLoading && !m_bReadFailed && (m_nWires < 0 || m_nWires > kImpMaxWires)) {
        Fail();
        return;
    }
    for (int32_t k = 1; k <= m_nWires && !m_bReadFailed; ++k) {
        if (m_bLoading) {
            TransferBytes(buffer, ImpWireRecord::kStoredSize);
            if (m_bReadFailed) break;
            m_wires[k].Load(buffer);
            if (!WireRecordInBounds(m_wires[k])) Fail();
        } else {
            m_wires[k].Store(buffer);
            TransferBytes(buffer, ImpWireRecord::kStoredSize);
        }
    }

    if (!m_bLoading) {
        // Always the current element format.
        int32_t word = m_nElementWord + 1000;
        Int(word, 4);
        for (int32_t k = 1; k <= m_nElementWord; ++k) {
            m_elements[k].Store(buffer);
            TransferBytes(buffer, ImpElementRecord::kStoredSize);
        }
        return;
    }

    int32_t word = 0;
    Int(word, 4);
    if (m_bReadFailed) return;
    const int32_t number = word % 1000;
    const int32_t format = word / 1000;
    if (word < 0 || number > kImpMaxElements) {
        Fail();
        return;
    }
    m_nElementWord = number;
    m_nElementFormat = format;
    for (int32_t k = 1; k <= number && !m_bReadFailed; ++k) {
        if (format == 1) {
            TransferBytes(buffer, ImpElementRecord::kStoredSize);
            if (m_bReadFailed) break;
            m_elements[k].Load(buffer);
        } else if (format == 0) {
            TransferBytes(buffer, ImpElementRecordV0::kStoredSize);
            if (m_bReadFailed) break;
            m_oldElement.Load(buffer);
            m_elements[k] = m_oldElement.Convert();
        } else {
            break;
        }
        if (!ElementRecordInBounds(m_elements[k])) Fail();
    }
}

void CDataFileRec::CheckTechnique()
{
    if (m_hdr[1] == 0) return;
    // The scanning-probe workstations read their SECM images, probe approach and scan curves,
    // Z probe control records and conditioning patterns, which the chooser does not offer.
    const int model = m_hdr[1];
    const bool probeModel = model == kModelNumberSm00 || model == kModelNumberSm10 || model == kModelNumberSm20;
    const bool probeRun = m_hdr[0] == TECH_SECM || m_hdr[0] == TECH_PAC || m_hdr[0] == TECH_PSC ||
                          m_hdr[0] == TECH_ZCCC || m_hdr[0] == TECH_SPC;
    if (probeModel && probeRun) return;
    if (!IsSelectableTechnique(m_hdr[0])) {
        ReportFileError(5);
        m_hdr[38] = 0;
        m_hdr[0] = 0;
    }
}

int CDataFileRec::TransferXYFile()
{
    DefineArrays();
    if (!m_bLoading || !m_bArraysOk) return 0;
    m_bReadFailed = false;
    XyFileContent xy;
    m_file.LoadRest();
    const std::string_view rest = std::string_view(m_file.bytes).substr(std::min(m_file.pos, m_file.bytes.size()));
    // The first word is read and not compared: the overlay takes any ".xy" file whose layout
    // reads.
    if (ParseXyFile(rest, xy, XyIdCheck::Ignore) != XyReadStatus::Ok) {
        m_bReadFailed = true;
        m_hdr[38] = 0;
        ReportFileError(2);
        return 0;
    }
    m_file.pos = m_file.bytes.size();
    const size_t n = std::min(xy.x.size(), size_t(std::max(m_nDataLength, 0)));
    std::copy_n(xy.x.begin(), n, m_pDataX.begin());
    std::copy_n(xy.y.begin(), n, m_pDataY.begin());
    m_hdr[38] = int32_t(n);
    m_strText1 = xy.texts[kXyXTitle];
    m_strText2 = xy.texts[kXyXUnit];
    m_strText3 = xy.texts[kXyYTitle];
    m_strText4 = xy.texts[kXyYUnit];
    m_strHeader = xy.texts[kXyHeader];
    m_strNote = xy.texts[kXyNote];
    return 1;
}

} // namespace qrx
