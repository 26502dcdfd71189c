// Control ids the technique dialogs share: one name per field, whatever dialog shows it. A
// dialog family's table names its fields by these; ids only one dialog has stay beside its
// table.
#pragma once

namespace qrx {

inline constexpr int kIdSegments = 128; // sweep segments (a whole number)
inline constexpr int kIdInitE = 134;
inline constexpr int kIdFinalE = 135;
inline constexpr int kIdScanRate = 137;
inline constexpr int kIdSampleInterval = 138;
inline constexpr int kIdQuietTime = 139;
inline constexpr int kIdHighE = 149;
inline constexpr int kIdLowE = 150;
inline constexpr int kIdIncrE = 153;
inline constexpr int kIdSampleWidth = 155;
inline constexpr int kIdPeriod = 156; // step or pulse period
inline constexpr int kIdHoldTime = 278;
inline constexpr int kIdBiasCurrent = 1338; // bias DC current list of the A.C. and impedance dialogs
inline constexpr int kIdSens = 321;         // channel-1 sensitivity list
inline constexpr int kIdPolarity = 436;     // initial scan polarity list
inline constexpr int kIdSens2 = 510;        // electrode-2 sensitivity list
inline constexpr int kIdE2On = 521;         // electrode-2 "On" box
inline constexpr int kIdE2Potential = 522;
inline constexpr int kIdAutoSens = 523;
inline constexpr int kIdE2ScanBox = 538; // electrode-2 "Scan" / "Step" box
inline constexpr int kIdAuxRecording = 1062;
inline constexpr int kIdSwapElectrodes = 1063;
inline constexpr int kIdOcpAsCenter = 1114;
inline constexpr int kIdE2DiffE = 1257;
inline constexpr int kIdEnableFinalE = 1461;
// The "Electrode 2" radio group: Off, Constant E, Scan, Diff Scan.
inline constexpr int kIdE2Off = 201;
inline constexpr int kIdE2Constant = 202;
inline constexpr int kIdE2Scan = 203;
inline constexpr int kIdE2DiffScan = 204;

} // namespace qrx
