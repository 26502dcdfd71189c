// The values of the "Digital Simulation" dialog beside its mechanism record: display flags,
// ranges, the scan, the cell and the values only carried for the document. Defaults are those
// of a freshly built dialog.
#pragma once

namespace qrx {

struct SimDlgValues {
    int m_bDimensionless = 0;         // check box "Dime&nsionless current"
    int m_bEquilibriumInit = 0;       // "Initial concentration at the equilibrium"
    int m_bDisplayProfile = 0;        // "Display concentration profile during run"
    float m_fConcRange = 0.0f;        // 0.001 .. 100000
    float m_fDistRange = 0.0f;        // 0.001 .. 10
    int m_nTimeDelay = 0;             // microseconds, 0 .. 2000000000
    int m_nMechanismSel = 0;          // predefined mechanism 0 .. 10 (0: "User Input")
    int m_nSystem = 0;                // 0 "Diffusive", 1 "Surface"
    int m_nSensIndex = 10;            // carried for the document
    float m_fInitE = 0.1f;            // V
    float m_fHighE = 0.1f;            // V
    float m_fLowE = -0.1f;            // V
    float m_fSegmentsRun = 2.0f;      // segments of the last run, carried for the document
    float m_fSegments = 2.0f;         // sweep segments
    float m_fPolarity = 0.0f;         // initial scan polarity: 0 negative, 1 positive
    float m_fScanRate = 0.1f;         // V/s
    float m_fRunSetting = 2.0f;       // a further run setting, carried for the document
    float m_fSensitivity = 1e-6f;     // A/V, carried for the document
    float m_fSampleInterval = 0.001f; // V
    float m_fTemperature = 25.0f;     // degrees Celsius
    float m_fArea = 1.0f;             // cm2
    float m_fResistance = 0.0f;       // ohm
    float m_fCapacitance = 0.0f;      // uF
};

} // namespace qrx
