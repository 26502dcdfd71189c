// Axis titles of CGraphRenderer: the title and unit of both axes chosen from the technique,
// the plot kind, the pane and the display flags. Later rules overwrite earlier ones.
#include "techniques/technique_id.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {

namespace {

bool In(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (v == s) return true;
    return false;
}

} // namespace

void CGraphRenderer::SetAxisTitles()
{
    std::string& xt = m_strXTitle;
    std::string& xu = m_strXUnit;
    std::string& yt = m_strYTitle;
    std::string& yu = m_strYUnit;
    const int tech = m_nTechnique;
    const bool ref = m_bShowReference && !m_strReference.empty();
    const std::string vsRef = ref ? " vs " + m_strReference : "";

    xt = "Potential";
    xu = "V" + vsRef;
    if ((tech == 0 || tech == 1) && m_bSweepAgainstTime && !m_bNoSweepTimeTitle) {
        xt = "Time";
        xu = "sec";
    }
    if (m_bCurrentDensity) {
        yt = "Current Density";
        yu = "(A/cm^2)";
    } else {
        yt = "Current";
        yu = "A";
    }
    if (m_nPane == 3) {
        TitlesTableA(tech);
        if (m_bPotentialPane) {
            yt = "Potetnial";
            yu = "V";
        }
        return;
    }
    TitlesTableB(tech);
    TitlesFinalRules(tech);
}

// Lower pane of the two-pane display.
void CGraphRenderer::TitlesTableA(int tech)
{
    std::string& xt = m_strXTitle;
    std::string& xu = m_strXUnit;
    const bool Q = m_bQcm, SV = m_bShowVoltage, SC = m_bShowCurrent;
    const int k = m_nPlotKind;
    auto Y = [this](const char* t, const char* u) {
        m_strYTitle = t;
        m_strYUnit = u;
    };
    auto timeX = [&] {
        xt = "Time";
        xu = "sec";
    };
    if (SV) Y("Voltage", "V");
    if (Q) Y("Delta Freq", "Hz");
    switch (tech) {
    case TECH_CV:
    case TECH_LSV:
        if (k == 5 && !Q) Y("Charge", "C");
        if (k == 6 && Q) Y("Delta Mass", "g");
        if (k == 7) Q ? Y("Delta Mass", "g") : Y("Charge", "C");
        if (k == 9) Q ? Y("Resistance", "ohm") : Y("Delta Freq", "Hz");
        break;
    case TECH_CA:
        timeX();
        if (k == 5 && Q) Y("Delta Mass", "g");
        if (k == 7) Q ? Y("Resistance", "ohm") : Y("Delta Freq", "Hz");
        break;
    case TECH_IT:
    case TECH_SMPL:
    case TECH_ACTB:
        timeX();
        if (k == 1 && Q) Y("Charge", "C");
        if (k == 5 && !Q) Y("Charge", "C");
        if (k == 6 && Q) Y("Delta Mass", "g");
        if (k == 7) Q ? Y("Delta Mass", "g") : Y("Charge", "C");
        if (k == 9) Q ? Y("Resistance", "ohm") : Y("Delta Freq", "Hz");
        break;
    case TECH_IMP:
        xt = "log (Freq/Hz)";
        xu = "";
        if (k == 0) Y("log (Z/ohm)", "");
        if (k == 1) Y("-Phase", "deg");
        break;
    case TECH_CP:
    case TECH_ICHRG:
        timeX();
        Y("Potential", "V");
        if (SV) Y("Voltage", "V");
        if (SC) Y("Current", "A");
        if (k == 8 && Q) Y("Delta Frequency", "Hz");
        if (k == 9 && Q) Y("Delta Mass", "g");
        if (k == 10 || k == 11) {
            if (SV) Y("Voltage", "V");
            if (SC) Y("Current", "A");
            if (Q) Y("Resistance", "ohm");
        }
        break;
    case TECH_OCPT:
        timeX();
        Y("Potential", "V");
        if (k == 5 && Q) Y("Delta Freq", "Hz");
        if (k == 6 && Q) Y("Delta Mass", "g");
        if (k == 8) Q ? Y("Resistance", "ohm") : Y("Delta Freq", "Hz");
        break;
    case TECH_QCM:
        timeX();
        if (k == 3) Q ? Y("Resistance", "ohm") : Y("Delta Freq", "Hz");
        break;
    case TECH_ECN:
        timeX();
        if (k == 0 || k == 3) Y("Current", "A");
        if (k == 1 || k == 4) Y("Potential", "V");
        if (k == 5) Y("Z", "ohm");
        break;
    default: break;
    }
}

// The ordinary plot, by technique.
void CGraphRenderer::TitlesTableB(int tech)
{
    const bool Q = m_bQcm, SV = m_bShowVoltage, CD = m_bCurrentDensity;
    const int k = m_nPlotKind;
    const std::string vsRef = (m_bShowReference && !m_strReference.empty()) ? " vs " + m_strReference : "";
    auto X = [this](const std::string& t, const std::string& u) {
        m_strXTitle = t;
        m_strXUnit = u;
    };
    auto Y = [this](const std::string& t, const std::string& u) {
        m_strYTitle = t;
        m_strYUnit = u;
    };
    auto timeX = [&] { X("Time", "sec"); };
    auto potentialXRef = [&] { X("Potential", "V" + vsRef); };
    auto acCurrent = [&] { CD ? Y("AC Current Density", "(A/cm^2)") : Y("AC Current", "A"); };
    // Impedance-against-time kinds 0 to 16, shared with impedance against potential.
    // The plot kinds the potential-time techniques share: 0 to 2 the potential and its
    // derivatives, `first` the frequency (or current), first + 1 and first + 3 the mass, first + 4
    // and 21 the voltage (or potential) with the current, 20 the frequency (or potential) over
    // time, 22 the current and 23 the voltage.
    auto potentialTimeKinds = [&](int first) {
        if (k == 0) {
            Y("Potential", "V" + vsRef);
        } else if (k == 1) {
            Y("dE/dt (V/s)", "");
        } else if (k == 2) {
            Y("dt/dE (s/V)", "");
            potentialXRef();
        } else if (k == first) {
            Q ? Y("Delta Freq", "Hz") : Y("Current", "A");
        } else if (k == first + 1 || k == first + 3) {
            if (Q) Y("Delta Mass", "g");
        } else if (k == first + 4 || k == 21) {
            SV ? Y("Voltage", "V") : Y("Potential", "V");
            if (m_bShowCurrent) Y("Current", "A");
        } else if (k == 20) {
            timeX();
            Q ? Y("Delta Freq", "Hz") : Y("Potential", "V");
        } else if (k == 22) {
            Y("Current", "A");
        } else if (k == 23) {
            Y("Voltage", "V");
        }
    };
    auto impedanceKinds = [&]() -> bool {
        static const char* const kTitles[17][2] = {{"log (Z/ohm)", ""},    {"-Phase", "deg"},   {"Z", "ohm"},
                                                   {"Z'", "ohm"},          {"Z\"", "ohm"},      {"Z\" & Z'", "ohm"},
                                                   {"log (Z\" & Z')", ""}, {"log (Y/mho)", ""}, {"Y", "mho"},
                                                   {"Y'", "mho"},          {"Y\"", "mho"},      {"Y\" & Y'", "mho"},
                                                   {"log (Y\" & Y')", ""}, {"Rs", "ohm"},       {"Cs", "F"},
                                                   {"Rp", "ohm"},          {"Cp", "F"}};
        if (k < 0 || k > 16) return false;
        Y(kTitles[k][0], kTitles[k][1]);
        return true;
    };

    switch (tech) {
    case 0:
    case 1:
        if (Q) m_bShowCurrent = false;
        if (!m_bShowCurrent) {
            if (k == 1) {
                if (SV) Y("Voltage", "V");
                else if (Q) Y("Charge", "C");
            }
            if (k == 2 && Q) Y("Delta Freq", "Hz");
            if (k == 3 && Q) Y("Delta Mass", "g");
            if (k == 8) Y("Resistance", "ohm");
            if (k == 20) Q ? Y("Delta Freq", "Hz") : Y("Current", "A");
            if (k == 21) SV ? Y("Voltage", "V") : Y("Current", "A");
        }
        break;
    case 3:
        if (k == 0) Y(CD ? "log(Current Density)" : "log(Current/A)", "");
        if (k == 1) {
            X(CD ? "log(Current Density)" : "log(Current/A)", "");
            Y("Potential", "V" + vsRef);
        }
        if (k == 2) CD ? Y("Current Density", "(A/cm^2)") : Y("Current", "A");
        break;
    case 4:
        timeX();
        if (k == 1) X("1/Sqrt(time/sec)", "");
        if (k == 2) {
            if (!Q && !SV && !m_bShowCurrent) Y("Log Current", "");
            if (Q) Y("Delta Freq", "Hz");
            if (SV) Y("Voltage", "V");
        }
        if (k == 3 && Q) Y("Delta Mass", "g");
        if (k == 6) Y("Resistance", "ohm");
        if (k == 20) Q ? Y("Delta Freq", "Hz") : Y("Current", "A");
        if (k == 21) SV ? Y("Voltage", "V") : Y("Current", "A");
        break;
    case 5:
        Y("Charge", "C");
        if (k == 0) timeX();
        if (k == 1) X("Sqrt(time/sec)", "");
        break;
    case 9:
        if (k == 0 || k == 1) acCurrent();
        if (k == 2) Y("Phase", "Degree");
        if (k == 3) Y("Capacitance", "F");
        if (k == 4) Y("Resistance", " ohm");
        if (k == 5) Y("Delta Freq", "Hz");
        if (k == 6) Y("QCM Resistance", "Ohm");
        if (k == 7) Q ? Y("Delta Freq", "Hz") : acCurrent();
        if (k == 20) {
            acCurrent();
            if (Q) Y("Delta Freq", "Hz");
        }
        break;
    case 11:
    case 44:
        timeX();
        if (!m_bShowCurrent) {
            if (k == 1) SV ? Y("Voltage", "V") : Y("Charge", "C");
            if (k == 2 && Q) Y("Delta Freq", "Hz");
            if (k == 3 && Q) Y("Delta Mass", "g");
            if (k == 8 && Q) Y("Resistance", "ohm");
            if (k == 20) Q ? Y("Delta Freq", "Hz") : Y("Current", "A");
            if (k == 21) SV ? Y("Voltage", "V") : Y("Current", "A");
        }
        break;
    case 12:
        timeX();
        if (k == 0) Y("Charge", "C");
        if (k == 2) Y("log(Current/A)", "");
        if (k == 20) Y("Relative Current", "");
        break;
    case 14:
        X("log (Freq/Hz)", "");
        switch (k) {
        case 0:
            X("Z'", "ohm");
            Y("-Z\"", "ohm");
            break;
        case 1:
        case 2: Y("log (Z/ohm)", ""); break;
        case 3: Y("-Phase", "deg"); break;
        case 5: Y("log (Z\" & Z')", ""); break;
        case 6: Y("log (Y)", ""); break;
        case 7:
            X("Y'", "");
            Y("-Y\"", "");
            break;
        case 8:
            X("1 / Sqrt (w)", "");
            Y("Z\" & Z'", "ohm");
            break;
        case 9:
            X("w Z\"", "");
            Y("Z'", "ohm");
            break;
        case 10:
            X("Z\" / w", "");
            Y("Z'", "ohm");
            break;
        case 11:
            X("Sqrt (w)", "");
            Y("cot (Phase)", "");
            break;
        case 12:
            X("1 / w Z'", "");
            Y("-1 / w Z\"", "");
            break;
        case 13:
            X("Y' / w", "");
            Y("-Y\" / w", "");
            break;
        case 50: Y("Z' / ohm", ""); break;
        case 51: Y("-Z \"/ ohm", ""); break;
        default: break;
        }
        break;
    case 15:
    case 43:
        timeX();
        Y("Potential", "V");
        if (k == 5) {
            Y("Potential", "V" + vsRef);
        } else if (k == 3 || k == 4) {
            CD ? X("Charge Density", "(Q/cm^2)") : X("Capacity", "mAh");
            Y("Potential", "V");
        } else {
            potentialTimeKinds(6);
            if (k == 10 && Q) Y("Resistance", "ohm");
        }
        break;
    case 16:
    case 21:
    case 32:
    case 36:
        timeX();
        Y("Potential", "V");
        if (k == 3 && tech == 21) {
            X("Current", "A");
            Y("Potential", "V" + vsRef);
            if (CD) X("Current Density", "(A/cm^2)");
        } else if (k == 4 && tech == 21) {
            X("Current", "A");
            Y("Power", "Watt");
        } else {
            potentialTimeKinds(5);
        }
        break;
    case 17:
        timeX();
        if (!impedanceKinds()) {
            if (k == 50) Y("Z' / ohm", "");
            if (k == 51) Y("-Z \"/ ohm", "");
        }
        break;
    case 28:
        X("Potential", "V");
        if (!impedanceKinds()) {
            if (k == 17) Y("1/(Cs*Cs)", "F^-2");
            if (k == 18) Y("1/(Cp*Cp)", "F^-2");
            if (k == 50) Y("log Z'/ohm", "");
            if (k == 51) Y("log -Z\"/ohm", "");
        }
        break;
    case 18:
    case 20:
    case 29:
    case 31:
    case 33: timeX(); break;
    case 19:
        if (k == 0) timeX();
        if (k == 1) X("Potential", "V");
        break;
    case 23:
        // An impedance image (SECM mode 3) holds ohms whatever the plot kind; a
        // constant-impedance image (mode 4) holds the heights first.
        if (k == 0 && m_nImageKind != 3) {
            X("Distance", "um");
            if (m_nImageKind == 4) Y("Height", "um");
            else Y("Current", "A");
        }
        if (k == 3 || (k == 0 && m_nImageKind == 3)) {
            X("Distance", "um");
            Y("Impedance", "Ohm");
        }
        break;
    case 24:
        X("Distance", "um");
        Y(m_bNegativeCurrent ? "-Current" : "Current", "A");
        break;
    case 25: {
        X("Distance", "um");
        const char* current = m_bNegativeCurrent ? "-Current" : "Current";
        switch (m_nImageKind) {
        case 0: Y(current, "A"); break;
        case 1: Y("Potential", "V"); break;
        case 2: Y("Height", "um"); break;
        case 3: {
            static const char* const kTitles[7][2] = {{"log (Z/ohm)", ""},   {"-Phase", "deg"}, {"Z", "ohm"},
                                                      {"Z'", "ohm"},         {"Z\"", "ohm"},    {"Z\" & Z'", "ohm"},
                                                      {"log (Z\" & Z')", ""}};
            if (k >= 0 && k <= 6) Y(kTitles[k][0], kTitles[k][1]);
            break;
        }
        case 4:
            if (k == 0) Y("Height", "um");
            if (k == 1) Y(current, "A");
            break;
        default: break;
        }
        break;
    }
    case 26:
        timeX();
        Y("Potential", "V");
        switch (k) {
        case 0: Y("Potential", "V" + vsRef); break;
        case 1: Y("dE/dt (V/s)", ""); break;
        case 2:
            Y("dt/dE (s/V)", "");
            potentialXRef();
            break;
        case 3:
            if (Q) Y("Delta Freq", "Hz");
            break;
        case 4:
            if (Q) Y("Delta Mass", "g");
            break;
        case 7: Y("Resistance", "ohm"); break;
        case 20:
            timeX();
            Q ? Y("Delta Freq", "Hz") : Y("Potential", "V");
            break;
        case 21: SV ? Y("Voltage", "V") : Y("Potential", "V"); break;
        default: break;
        }
        break;
    case 27:
        if (m_nPlotSubKind == 1) Y("Voltage", "V");
        if (In(k, {1, 3, 5, 7, 9, 11, 13, 14})) timeX();
        break;
    case 30:
        timeX();
        Y("Delta Freq", "Hz");
        if (k == 1) Y("Delta Mass", "g");
        if (k == 2) Y("Resistance", "ohm");
        break;
    case 37:
        timeX();
        if (m_nEcnMode == 0) {
            if (k == 0) Y("Current", "A");
            if (k == 1) {
                X("log Freq", "Hz");
                Y("log i", "A");
            }
        } else if (m_nEcnMode == 1) {
            if (k == 0) Y("Potential", "V");
            if (k == 1) {
                X("log Freq", "Hz");
                Y("log E", "V");
            }
        } else if (m_nEcnMode == 2) {
            if (k == 0) Y("Current", "A");
            if (k == 1) Y("Potential", "V");
            if (k == 3) {
                X("log Freq", "Hz");
                Y("log i", "A");
            }
            if (k == 4) {
                X("log Freq", "Hz");
                Y("log E", "V");
            }
            if (k == 5) {
                X("log Freq", "Hz");
                Y("log Z", "ohm");
            }
        }
        break;
    case 38: timeX(); break;
    case 39:
        if (k == 0) X("Potential", "V");
        if (k == 1) timeX();
        break;
    case 40:
        timeX();
        Y("Distance", "um");
        if (k == 1) Y("Voltage", "V");
        break;
    case 41:
        if (k == 11) {
            X("Frequency", "Hz");
            Y("FT Coefficient", "A");
        }
        break;
    case 42:
        timeX();
        if (k == 0) Y("Current", "A");
        if (k == 1) Y("Distance", "um");
        break;
    default: break;
    }
}

void CGraphRenderer::TitlesFinalRules(int tech)
{
    auto Y = [this](const char* t, const char* u) {
        m_strYTitle = t;
        m_strYUnit = u;
    };
    const bool anyDerivative = m_bDerivative1 || m_bDerivative2 || m_bDerivative3 || m_bDerivative4 || m_bDerivative5;
    if (tech == 1 && m_nPlotKind == 10) m_bCurrentDensity ? Y("Power Density", "(W/cm^2)") : Y("Power", "W");
    if (m_bIntegral && !anyDerivative && !m_bSemiDerivative) {
        if (In(tech, {0, 1, 4, 11})) Y("Charge", "C");
        else if (In(tech, {2, 6, 7, 8, 9, 10, 22})) Y("Charge", "VA");
        else if (tech == 16) Y("Time", "s");
        else Y("Integral", "");
    }
    if (!m_bIntegral && !m_bSemiIntegral) {
        if (m_bDerivative1) {
            if (In(tech, {0, 1, 4, 11})) Y("Derivative", "A/s");
            else if (In(tech, {2, 6, 7, 8, 9, 10, 22})) Y("Derivative", "A/V");
            else Y("Derivative", "");
        }
        if (m_bDerivative2) Y("2nd Derivative", "");
        if (m_bDerivative3) Y("3rd Derivative", "");
        if (m_bDerivative4) Y("4th Derivative", "");
        if (m_bDerivative5) Y("5th Derivative", "");
    }
    const bool onlySemiIntegral = m_bSemiIntegral && !anyDerivative && !m_bIntegral && !m_bSemiDerivative;
    const bool onlySemiDerivative = m_bSemiDerivative && !anyDerivative && !m_bIntegral && !m_bSemiIntegral;
    if (onlySemiIntegral) Y("Semi Integral", "");
    if (onlySemiDerivative) Y("Semi Derivative", "");
    if (m_bFourier) {
        switch (m_nFtXMode) {
        case 0:
            m_strXTitle = "FT Component";
            m_strXUnit = "";
            break;
        case 1:
            m_strXTitle = "Frequency";
            m_strXUnit = "Hz";
            break;
        case 2:
            m_strXTitle = "FT Component";
            m_strXUnit = "(1/V)";
            break;
        default: break;
        }
        static const char* const kPart[3] = {"FT Coefficient", "FT Real Coefficient", "FT Imag Coefficient"};
        const char* part = kPart[(m_nFtPart >= 0 && m_nFtPart <= 2) ? m_nFtPart : 0];
        if (m_nFtYMode == 0) {
            m_strYTitle = part;
            m_strYUnit = "";
        } else if (m_nFtYMode == 1) {
            m_strYTitle = std::string("log (") + part + ")";
            m_strYUnit = "";
        }
    }
    if (m_bDimensionless) {
        Y("Dimensionless Current", "");
        if (tech == 24 || tech == 25) {
            m_strXTitle = "Dimensionless Distance";
            m_strXUnit = "";
        }
    }
    if (m_bConcProfile) {
        m_strXTitle = "Relative Distance";
        m_strXUnit = "";
        Y("Relative Concentration", "");
    }
    if (m_bPotentialPane) Y("Potetnial", "V");
}

} // namespace qrx
