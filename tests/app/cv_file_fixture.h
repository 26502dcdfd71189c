// Data files for the shell tests, written as the program writes them: a CV over two sweeps,
// prepared for display as after a run, with plot file lists and a text label, and an
// impedance spectrum.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "techniques/technique_id.h"

namespace qrx::test {

// The points of a CV of `n` points over two sweeps, -0.2 V to 0.6 V and back (its sample
// interval with them): a slow sine on a slope as the current.
inline void FillTwoSweepCv(CLbDoc& doc, int n)
{
    doc.m_presentParams.m_fSampleInterval = 1.6f / float(n);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        doc.m_pXRaw[size_t(i)] = t < 0.5f ? -0.2f + 1.6f * t : 0.6f - 1.6f * (t - 0.5f);
        doc.m_pYRaw[size_t(i)] = 1e-6f * std::sin(7.0f * t) + 1e-8f * float(i);
    }
}

// A CV of `n` points over two sweeps written as a save of the present data writes it.
inline void WriteCurrentCv(const std::string& path, int n, int model)
{
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 0;
    p.m_strTechAbbrev = "CV";
    p.m_strTechName = "Cyclic Voltammetry";
    p.m_strHeader = "opened header";
    p.m_strNote = "a note";
    p.m_bElectrodeOn[0] = 1;
    p.m_nPointCount = n;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 2;
    p.m_nFirstIndex = 0; // the shown range of both sweeps, as the display stores it
    p.m_nLastIndex = n;
    p.m_fInitPN = 1.0f;
    p.m_fInitE = p.m_fLowE = -0.2f;
    p.m_fHighE = 0.6f;
    p.m_fScanRate = 0.1f;
    FillTwoSweepCv(doc, n);
    // Data on display, as after a run: the preparation stores its ranges in the set.
    doc.PrepareDisplayData();
    doc.m_overlayFiles = {"a.bin", "b.bin"};
    doc.m_textLabels.count = 1;
    doc.m_textLabels.a[0] = 0.25f;
    doc.m_textLabels.text[0] = "peak";
    CDataFileRec rec;
    FillRecordFromDocument(rec, doc, "Ag/AgCl", model);
    ASSERT_EQ(rec.SaveByName(path), 1);
}

// A data file read by a record, with no document in between (model 0: any technique, no
// technique check); nullptr when it does not read.
inline std::unique_ptr<CDataFileRec> ReadDataFile(const std::string& path)
{
    auto rec = std::make_unique<CDataFileRec>();
    rec->m_bLoading = 1;
    rec->m_hdr[4] = DATA_FILE_ID;
    rec->m_strPath = path;
    if (!rec->OpenByName()) return nullptr;
    return rec;
}

// Reads `path` and writes the record back: the reader puts its defaults into fields stored
// as 0, so this gives the file as every later save of these data writes it.
inline void Normalise(const std::string& path, int model)
{
    CDataFileRec rec;
    rec.m_bLoading = 1;
    rec.m_hdr[1] = model;
    rec.m_hdr[4] = DATA_FILE_ID;
    rec.m_strPath = path;
    ASSERT_EQ(rec.OpenByName(), 1);
    rec.m_bLoading = 0;
    ASSERT_EQ(rec.SaveByName(path), 1);
}

// A spectrum of a resistor (100 ohm) in series with 1 kohm parallel to 10 uF, from 100 kHz
// down to 0.1 Hz, saved as a save of the present data writes it, with plot kind 14.
inline void WriteImpedance(const std::string& path, int n, int model)
{
    CLbDoc doc;
    ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = TECH_IMP;
    p.m_strTechAbbrev = "IMP";
    p.m_strTechName = "A.C. Impedance";
    p.m_nDisplayMode = 14;
    p.m_nPointCount = n;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = n;
    p.m_fHighFreq = 1e5f;
    p.m_fLowFreq = 0.1f;
    p.SetRunDate({2024, 3, 14, 10, 5, 30});
    for (int i = 0; i < n; ++i) {
        const double f = 1e5 * std::pow(1e-6, double(i) / double(n - 1));
        const double wrc = 2 * M_PI * f * 1000.0 * 1e-5;
        doc.m_pXRaw[size_t(i)] = float(f);
        doc.m_pYRaw[size_t(i)] = float(100.0 + 1000.0 / (1 + wrc * wrc));
        doc.m_pYRaw[size_t(n + i)] = float(-1000.0 * wrc / (1 + wrc * wrc));
    }
    CDataFileRec rec;
    FillRecordFromDocument(rec, doc, "", model);
    ASSERT_EQ(rec.SaveByName(path), 1);
}

} // namespace qrx::test
