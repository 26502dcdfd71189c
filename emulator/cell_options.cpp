/*
 * Turns command-line options into the chemistry of a cell: mechanism text, reaction constants,
 * species and electrode area. One call handles one option, and successive calls build up the same
 * CellParams, so the order of options counts: reactions and species are appended, while the fast
 * couple replaces the chemistry gathered before it. A value is checked in full before the cell is
 * changed, so a refused option leaves the cell as it was and puts a message in `error`.
 */
#include "emulator/cell_options.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace qrx::emulator {

namespace {

// "HEAD:v1,v2[,v3]": the head and 2..3 (or 1..2) numbers; false when malformed.
bool SplitValues(const std::string& v, std::string& head, std::vector<double>& numbers, size_t least, size_t most)
{
    const size_t colon = v.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    head = v.substr(0, colon);
    numbers.clear();
    std::stringstream rest(v.substr(colon + 1));
    std::string item;
    while (std::getline(rest, item, ',')) {
        char* end = nullptr;
        const double x = std::strtod(item.c_str(), &end);
        // strtod stops at the first character it cannot use, so "0.5V" is refused by the check of
        // `end`. The test for an empty item is separate because strtod reads "" as 0 without
        // complaint: "1:2,,3" would pass as 2, 0, 3.
        if (item.empty() || !end || *end != '\0') return false;
        numbers.push_back(x);
    }
    return numbers.size() >= least && numbers.size() <= most;
}

} // namespace

bool ParseCellOption(const std::string& name, const std::string* value, CellParams& cell, bool& known, bool& usedValue,
                     std::string& error)
{
    static const char* const kValued[] = {"--mechanism", "--reaction", "--species", "--area", "--nernst"};
    known = false;
    usedValue = false;
    for (const char* k : kValued) known = known || name == k;
    // True together with `known` false means the name belongs to another group; neither the cell
    // nor `error` has been touched.
    if (!known) return true;
    if (!value) {
        error = "Option " + name + " needs a value.";
        return false;
    }
    usedValue = true;
    const std::string& v = *value;
    CellChemistry& chem = cell.chemistry;
    std::string head;
    std::vector<double> x;
    if (name == "--mechanism") {
        if (v.empty()) {
            error = "--mechanism needs the reactions, for example \"A + e = B\".";
            return false;
        }
        chem.mechanism = v;
        return true;
    }
    if (name == "--nernst") {
        char* end = nullptr;
        const double e0 = std::strtod(v.c_str(), &end);
        // The range test is negated as a whole so that "nan", which strtod accepts, is refused
        // too: both comparisons are false for it.
        if (v.empty() || !end || *end != '\0' || !(e0 >= -10.0 && e0 <= 10.0)) {
            error = "Bad value \"" + v + "\" for --nernst.";
            return false;
        }
        const double area = chem.mechanism.empty() ? 0.01 : chem.area;
        chem = NernstCouple(e0);
        chem.area = area;
        return true;
    }
    if (name == "--area") {
        char* end = nullptr;
        const double a = std::strtod(v.c_str(), &end);
        if (v.empty() || !end || *end != '\0' || !(a > 0.0 && a <= 1000.0)) {
            error = "Bad value \"" + v + "\" for --area.";
            return false;
        }
        chem.area = a;
        return true;
    }
    if (name == "--reaction") {
        if (!SplitValues(v, head, x, 2, 3)) {
            error = "--reaction takes N:K,E0[,ALPHA] (or N:KF,KB), not \"" + v + "\".";
            return false;
        }
        char* end = nullptr;
        const long n = std::strtol(head.c_str(), &end, 10);
        if (!end || *end != '\0' || n < 1 || n > 13) {
            error = "--reaction: the reaction number must be 1..13, not \"" + head + "\".";
            return false;
        }
        CellChemistry::Reaction r;
        r.number = static_cast<int>(n);
        r.rate = x[0];
        // The second number is E0 for an electron transfer and kb for a chemical step; nothing
        // here checks the kind against the mechanism. "2:10,0.3" gives reaction 2 the rate 10,
        // second 0.3 and alpha 0.5.
        r.second = x[1];
        r.alpha = x.size() > 2 ? x[2] : 0.5;
        chem.reactions.push_back(r);
        return true;
    }
    // --species
    if (!SplitValues(v, head, x, 1, 2) || head.size() != 1) {
        error = "--species takes LETTER:CONC[,D], not \"" + v + "\".";
        return false;
    }
    CellChemistry::Species s;
    s.letter = head[0];
    s.conc = x[0];
    s.diff = x.size() > 1 ? x[1] : 1e-5;
    chem.species.push_back(s);
    return true;
}

// The defaults for alpha and D quoted here are literals in ParseCellOption, so a change there must
// be repeated in this text.
std::string CellHelpText()
{
    return "Electrode reactions of the cell (the program's CV simulator, stepped with the potential):\n"
           "  --nernst E0          a fast couple A + e = B at E0 volts: A 1 mM, D 1e-5 cm2/s,\n"
           "                       on 0.01 cm2\n"
           "  --mechanism TEXT     reactions of the simulator's language, ';' between them, for\n"
           "                       example \"A + e = B; B = C\"\n"
           "  --reaction N:K,E[,A] reaction N: ko (cm/s), E0 (V) and alpha of an electron\n"
           "                       transfer, or kf and kb of a chemical step (default: ko 10,\n"
           "                       E0 0, alpha 0.5; kf = kb = 0); repeatable\n"
           "  --species L:C[,D]    bulk concentration (mol/L) and D (cm2/s, default 1e-5) of\n"
           "                       species L; repeatable (default: the first species at 1 mM)\n"
           "  --area CM2           electrode area (default 0.01)\n";
}

} // namespace qrx::emulator
