// The main of every test program. It sets the environment the tests rely on, so a test
// program behaves the same under ctest, run by hand, or under a debugger:
//   QT_QPA_PLATFORM  offscreen, unless the program runs under an X server on purpose
//   QRX_TEST_TMP     a scratch folder below the build tree
//   QRX_HOME         a fresh program base per test program run (never the user's own)
//   QRX_SOURCE_DIR, QRX_BINARY_DIR
//   QRX_COM1..QRX_COM12 removed: a port mapping of the shell would win over the ports the
//                    tests map to their emulators
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// System libraries (fontconfig, D-Bus) keep caches for the life of the process; the leak
// checker must not count them as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libdbus\n"; }

namespace {
void SetDefault(const char* name, const std::string& value)
{
    if (!std::getenv(name)) setenv(name, value.c_str(), 1);
}
} // namespace

int main(int argc, char** argv)
{
#ifndef QRX_TEST_UNDER_XVFB
    SetDefault("QT_QPA_PLATFORM", "offscreen");
#endif
    SetDefault("QRX_TEST_TMP", QRX_TEST_TMP_DEFAULT);
    SetDefault("QRX_SOURCE_DIR", QRX_SOURCE_DIR_DEFAULT);
    SetDefault("QRX_BINARY_DIR", QRX_BINARY_DIR_DEFAULT);
    std::error_code ec;
    std::filesystem::create_directories(std::getenv("QRX_TEST_TMP"), ec);
    const std::string home = std::string(std::getenv("QRX_TEST_TMP")) + "/home-" + std::to_string(getpid());
    std::filesystem::remove_all(home, ec);
    std::filesystem::create_directories(home, ec);
    SetDefault("QRX_HOME", home);
    for (int port = 1; port <= 12; ++port) unsetenv(("QRX_COM" + std::to_string(port)).c_str());

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home, ec);
    return result;
}
