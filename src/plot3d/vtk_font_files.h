// Font files for VTK's text: VTK draws its texts with FreeType from a file, so a face named
// by family ("Times", "Arial") is looked up with fontconfig among the installed fonts.
#pragma once

#include <string>

class vtkTextProperty;

namespace qrx {

// The file of the regular face that fontconfig chooses for `family` (an installed face or
// the one the system substitutes, such as a metric-compatible one); empty when fontconfig
// finds no file. Answers are kept for the program run.
std::string FontFileForFamily(const std::string& family);

// Gives the text property the face of `family` from its file; without a file the property
// keeps VTK's own built-in face of that family (Times, Arial or Courier).
void UseFontFamily(vtkTextProperty* property, const std::string& family);

} // namespace qrx
