/*
 * Turns a family name into a font file, with one fontconfig query per name remembered in a map,
 * and sets it on a VTK text property; an empty path leads to a built-in face instead.
 */
#include "plot3d/vtk_font_files.h"

#include <fontconfig/fontconfig.h>
#include <vtkTextProperty.h>

#include <map>

namespace qrx {

namespace {

std::string LookUp(const std::string& family)
{
    if (!FcInit()) return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return {};
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions come before the match, since they add the configured aliases and fill in
    // the defaults that it compares.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    // The path points into the match, so it has to be copied out before this frees it.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

} // namespace

std::string FontFileForFamily(const std::string& family)
{
    static std::map<std::string, std::string> known;
    const auto it = known.find(family);
    if (it != known.end()) return it->second;
    // An empty answer is stored too, so a failed lookup is not tried again.
    return known[family] = LookUp(family);
}

void UseFontFamily(vtkTextProperty* property, const std::string& family)
{
    if (!property) return;
    const std::string file = FontFileForFamily(family);
    if (!file.empty()) {
        property->SetFontFamily(VTK_FONT_FILE);
        property->SetFontFile(file.c_str());
        return;
    }
    property->SetFontFamily(vtkTextProperty::GetFontFamilyFromString(family.c_str()));
}

} // namespace qrx
