// Layouts for other programs: the DigiSim CV text, and the probe image as a list (with the
// SPM image header in front) or as a spreadsheet matrix.
#include <algorithm>
#include <cmath>
#include <string>

#include "files/text/list_data.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"

namespace qrx {

namespace {

// Turns the data set into text by filling the shared buffer m_szLine and sending it with EmitLine,
// so each line must be sent before the next one is built. The voltammogram header sends its own
// lines, while its row formatter only fills the buffer and leaves the sending to the caller. The
// image writer first settles how many points each axis has, then writes either a matrix, which
// goes out through WriteRawText instead of the buffer, or a list with one point per row. Grid
// reads rely on the point counts having been capped at kImageLine beforehand.
constexpr double kPi = 3.1415927;

// The SPM image header: fixed texts, blanks included.
constexpr const char* kSpmHeader[] = {
    "Data_File",
    "z_average[0] =  0",
    "z_average[1] =  0",
    "z_average[2] =  0",
    "z_average[3] =  0",
    "number_of_samples =     200",
    "scan_size =",
    "z_scale =",
    "z_angstroms/d-a =       1.0000000E+000",
    "z_angstroms/volt =      3.500000E+001",
    "xy_angstroms/volt =     7.500000E+001",
    "setpoint = 1.000000E+000",
    "bias_voltage = 1.500000E+000",
    "time =  Thu Jan 28 10:05:00 1992",
    "label = Cr Image",
    "z_nanoamps/lsb =        0.000000E+000",
    "z_angstroms/logI =      1.000000E+000",
    "current-image = 0",
    "log_input =     0",
    " ",
};

// A point count of the image: at most one grid line, never negative.
int ImageCount(double v)
{
    // NaN is the one value that differs from itself, so it counts as 0 here.
    if (!(v == v) || v <= 0) return 0;
    // The cap is applied while the value is still a double, so a huge or infinite count is cut
    // before it becomes an int.
    return platform::TruncHeld<int>(std::min(std::trunc(v), double(CListData::kImageLine)));
}

} // namespace

void CListData::WriteDigiSimHeader()
{
    const ParamSet& d = m_set;
    const auto emit = [&](const std::string& text) {
        m_szLine = text;
        EmitLine();
    };
    emit("source program: DIGISIM WINDOWS");
    emit("program version: 3.05");
    emit("file type: CV");
    emit("");
    emit("experimental parameters:");
    emit(platform::Format("Estart (V): %.3f", double(d.m_fInitE)));
    // The initial direction decides which limit is the switching potential: 0 goes to the low
    // limit first, 1 to the high one. Other values write neither line.
    if (d.m_fInitPN == 0.0f) {
        emit(platform::Format("Eswitch (V): %.3f", double(d.m_fLowE)));
        emit(platform::Format("Eend (V): %.3f", double(d.m_fHighE)));
    } else if (d.m_fInitPN == 1.0f) {
        emit(platform::Format("Eswitch (V): %.3f", double(d.m_fHighE)));
        emit(platform::Format("Eend (V): %.3f", double(d.m_fLowE)));
    }
    emit(platform::Format("v (V/s): %.3e", double(d.m_fScanRate)));
    emit("temperature (K): 298.2");
    emit("Ru (Ohms): 0");
    emit("Cdl (F): 0");
    const float segments = d.m_fSegments;
    // NaN, negative and very large segment counts become 0 before the conversion. Two segments
    // make one cycle, and an odd one is dropped: 5 segments give 2 cycles.
    const int whole = segments >= 0.0f && segments < 2.0e9f ? platform::TruncHeld<int>(segments) : 0;
    emit(platform::Format("cycles: %d", whole / 2));
    emit("");
    emit("experimental CV curve:");
    emit(platform::Format("number of E(V), I(A) couples: %d", m_iPointCount));
}

void CListData::FormatDigiSimRow(int i) { m_szLine = platform::Format("%.3f, %+.3e", double(XAt(i)), double(YAt(i))); }

void CListData::WriteSecmImage()
{
    const ParamSet& d = m_set;
    // An interval of 0 would keep the loops below from ever advancing.
    const int interval = std::max(m_iTextInt, 1);
    const int e = m_iSigFigures - 1;
    // A step of zero or less gives no points, which also avoids dividing by zero. The 0.001 added
    // to each quotient makes up for rounding: 10 divided by a float step of 0.1 comes out just
    // under 100 and would otherwise be cut to 99.
    const double incr = d.m_fIncrDist;
    // Points per line from the scanned distances (the sign is ignored), cut to a grid line.
    const int cx = incr > 0 ? ImageCount(std::fabs(double(d.m_fXDistance)) / incr + 0.001) : 0;
    const int cy = incr > 0 ? ImageCount(std::fabs(double(d.m_fYDistance)) / incr + 0.001) : 0;
    // Lines across: the counts the data set keeps; an image an imaging run stored as data has
    // none and counts its lines by the scanned distances as well.
    int pointsX = ImageCount(d.m_nPointCount2), pointsY = ImageCount(d.m_nPointCount3);
    if (pointsX == 0 && d.m_nLongMove == 1 && !m_pImage1.empty()) pointsX = cx;
    if (pointsY == 0 && d.m_nLongMove == 0 && !m_pImage1.empty()) pointsY = cy;
    const int kind = d.m_nSecmMode;
    const bool second = d.m_bSecondChannel != 0;
    // Grid lines are kImageLine values apart however few points were scanned. As i stays below
    // kImageLine, it cannot run into the next line. A point past the end of the grid reads as 0
    // with have set to false.
    const auto cell = [](const std::vector<float>& grid, int i, int j, bool& have) {
        const size_t at = size_t(j) * kImageLine + size_t(i);
        have = at < grid.size();
        return have ? grid[at] : 0.0f;
    };

    // This layout returns early, so it takes precedence over the SPM header and the list when
    // several flags are set.
    if (m_bExcel3D && !m_bToScreen) {
        // Rows are X positions, columns Y positions; cells separated by one tab.
        int rows = 0, columns = 0;
        // Any other m_nLongMove leaves both counts at 0, and the matrix is then only its heading
        // line.
        if (d.m_nLongMove == 0) rows = cx, columns = pointsY;
        else if (d.m_nLongMove == 1) rows = pointsX, columns = cy;
        const auto matrix = [&](const std::vector<float>& grid) {
            // The leading tab leaves the corner cell empty above the X positions.
            std::string text = "\t";
            for (int j = 0; j < columns; j += interval) {
                text += FormatFixedDigits(float(j * incr), 4);
                // No tab follows the last column written. With 10 columns and an interval of 3,
                // columns 0, 3, 6 and 9 are written and the test fails only at 9.
                if (j < columns - interval) text += '\t';
            }
            text += '\n';
            WriteRawText(text);
            for (int i = 0; i < rows; i += interval) {
                text = FormatFixedDigits(float(i * incr), 4);
                if (!grid.empty()) {
                    text += '\t';
                    for (int j = 0; j < columns; j += interval) {
                        bool have = false;
                        const float v = cell(grid, i, j, have);
                        // A missing value leaves its cell blank, but the tab is still written, so
                        // later columns stay in place.
                        if (have) text += FormatExpDigits(v, e);
                        if (j < columns - interval) text += '\t';
                    }
                }
                text += '\n';
                WriteRawText(text);
            }
        };
        matrix(m_pImage1);
        if (second) {
            WriteRawText("\nChannel 2:\n\n");
            matrix(m_pImage2);
        }
        return;
    }

    if (m_bSpmHeader && !m_bToScreen) {
        for (const char* text : kSpmHeader) {
            m_szLine = text;
            EmitLine();
        }
    }
    const auto titles = [&](std::initializer_list<const char*> items) {
        m_szLine.clear();
        bool first = true;
        for (const char* item : items) {
            if (!first) AppendSeparator();
            first = false;
            m_szLine += item;
        }
        EmitLine();
    };
    if (kind >= 0 && kind <= 2) {
        if (second) titles({"X (um)", "Y (um)", "Z1", "Z2"});
        else titles({"X (um)", "Y (um)", "Z"});
    } else if (kind == 3) {
        if (m_b3ColumnImpedance) titles({"X/um", "Y/um", "Z'/ohm", "Z\"/ohm"});
        else titles({"X/um", "Y/um", "Z'/ohm", "Z\"/ohm", "Z/ohm", "Phase/deg"});
    }

    const auto row = [&](int i, int j, bool anyKind) {
        // Positions are multiplied out from the index instead of summed, so rounding errors do not
        // build up along a line.
        m_szLine = FormatFixedDigits(float(i * incr), 4);
        AppendSeparator();
        m_szLine += FormatFixedDigits(float(j * incr), 4);
        bool have1 = false, have2 = false;
        const float g1 = cell(m_pImage1, i, j, have1);
        const float g2 = cell(m_pImage2, i, j, have2);
        // Without an image the row holds the positions only.
        if (have1) {
            AppendSeparator();
            // With anyKind set, the stored values are written as they are, whatever the mode.
            if (anyKind || (kind >= 0 && kind <= 2)) {
                m_szLine += FormatExpDigits(g1, e);
                if (second) {
                    AppendSeparator();
                    m_szLine += FormatExpDigits(g2, e);
                }
            } else if (kind == 3) {
                m_szLine += FormatExpDigits(g1, e);
                AppendSeparator();
                m_szLine += FormatExpDigits(g2, e);
                if (!m_b3ColumnImpedance) {
                    AppendSeparator();
                    // The two channels are the real and imaginary parts: 3 and 4 give a magnitude
                    // of 5 and a phase of 53.1 degrees.
                    m_szLine += FormatExpDigits(float(std::sqrt(double(g1) * g1 + double(g2) * g2)), e);
                    AppendSeparator();
                    // atan2 keeps the quadrant and accepts a real part of zero: 0 and -5 give
                    // -90.0.
                    m_szLine += FormatFixedDigits(float(std::atan2(double(g2), double(g1)) * 180.0 / kPi), 1);
                }
            }
        }
        EmitLine();
    };
    // X varies fastest in both cases; m_nLongMove only selects which axis is counted from the
    // scanned distance. The interval thins both axes.
    if (d.m_nLongMove == 0) {
        for (int j = 0; j < pointsY; j += interval)
            for (int i = 0; i < cx; i += interval) row(i, j, false);
    } else if (d.m_nLongMove == 1) {
        for (int j = 0; j < cy; j += interval)
            for (int i = 0; i < pointsX; i += interval) row(i, j, true);
    }
}

} // namespace qrx
