// Technique numbers shared by the document, the parameter record, the data files, the text
// listing, the macro language and the run dispatcher.
#pragma once

namespace qrx {

// A plain signed 32-bit number: 0..44 name techniques, TECH_NONE means "nothing chosen",
// every other value is invalid.
using TechniqueId = int;

inline constexpr TechniqueId TECH_CV = 0;
inline constexpr TechniqueId TECH_LSV = 1;
inline constexpr TechniqueId TECH_SCV = 2;
inline constexpr TechniqueId TECH_TAFEL = 3;
inline constexpr TechniqueId TECH_CA = 4;
inline constexpr TechniqueId TECH_CC = 5;
inline constexpr TechniqueId TECH_DPV = 6;
inline constexpr TechniqueId TECH_NPV = 7;
inline constexpr TechniqueId TECH_SWV = 8;
inline constexpr TechniqueId TECH_ACV = 9;
inline constexpr TechniqueId TECH_SHACV = 10;
inline constexpr TechniqueId TECH_IT = 11;
inline constexpr TechniqueId TECH_BE = 12;
inline constexpr TechniqueId TECH_HMV = 13;
inline constexpr TechniqueId TECH_IMP = 14;
inline constexpr TechniqueId TECH_CP = 15;
inline constexpr TechniqueId TECH_PSA = 16;
inline constexpr TechniqueId TECH_IMPT = 17;
inline constexpr TechniqueId TECH_DPA = 18;
inline constexpr TechniqueId TECH_TPA = 19;
inline constexpr TechniqueId TECH_DDPA = 20;
inline constexpr TechniqueId TECH_CPCR = 21;
inline constexpr TechniqueId TECH_DNPV = 22;
inline constexpr TechniqueId TECH_SECM = 23;
inline constexpr TechniqueId TECH_PAC = 24;
inline constexpr TechniqueId TECH_PSC = 25;
inline constexpr TechniqueId TECH_OCPT = 26;
inline constexpr TechniqueId TECH_SSF = 27;
inline constexpr TechniqueId TECH_IMPE = 28;
inline constexpr TechniqueId TECH_STEP = 29;
inline constexpr TechniqueId TECH_QCM = 30;
inline constexpr TechniqueId TECH_SSTEP = 31;
inline constexpr TechniqueId TECH_ISTEP = 32;
inline constexpr TechniqueId TECH_IPAD = 33;
inline constexpr TechniqueId TECH_SPC = 34;
inline constexpr TechniqueId TECH_SWG = 35;
inline constexpr TechniqueId TECH_SONIC = 36;
inline constexpr TechniqueId TECH_ECN = 37;
inline constexpr TechniqueId TECH_SMPL = 38;
inline constexpr TechniqueId TECH_SISECM = 39;
inline constexpr TechniqueId TECH_LVDT = 40;
inline constexpr TechniqueId TECH_FTACV = 41;
inline constexpr TechniqueId TECH_ZCCC = 42;
inline constexpr TechniqueId TECH_ICHRG = 43;
inline constexpr TechniqueId TECH_ACTB = 44;

inline constexpr TechniqueId TECH_FIRST = TECH_CV;
inline constexpr TechniqueId TECH_LAST = TECH_ACTB;
inline constexpr TechniqueId TECH_NONE = 65537;

} // namespace qrx
