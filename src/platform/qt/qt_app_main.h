// The program's entry into the Qt host, with a header free of Qt: main() calls
// RunQtApplication, which makes the QApplication and the Qt user-interface host, installs it
// and runs the program inside. Also closes an MDI tab under a middle click (the tab's window
// gets an ordinary close request, so its close rule decides), and grabs the main window into
// an image file for tests and screenshots.
#pragma once

#include <functional>
#include <string>

namespace qrx::platform {

// Makes the application and the host, runs `program` and returns its result.
int RunQtApplication(int argc, char** argv, const std::function<int()>& program);

// Saves what the main window shows as a PNG file; false without a main window or on failure.
bool SaveMainWindowImage(const std::string& path);

// Once the next modal dialog is shown (after `delayMs` of its event loop): saves what it shows
// as a PNG file, closes it as Cancel would and tells `done` whether the image was saved.
void GrabNextModalDialog(const std::string& path, std::function<void(bool saved)> done, int delayMs = 300);

// Sends a middle click to the tab of the MDI child at `tabIndex` (tests); false when there
// is no such tab.
bool MiddleClickMdiTab(int tabIndex);

} // namespace qrx::platform
