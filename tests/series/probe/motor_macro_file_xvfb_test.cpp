// The motor macro's Read in Qt's file dialog under an X server: each of its two file types
// picked in the type box, the file's name typed, Open; the file comes into the editor in its
// type's form (".mcr": a 4-byte count and the text; ".txt": the text).
#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/qt_file_dialog_driver.h"
#include "platform/qt/qt_ui_host.h"
#include "series/probe/motor_macro_dialog.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using namespace platform::testing;

TEST(MotorMacroFiles, ReadTakesEachType)
{
    EnsureQtApp();
    platform::QtUiHost host;
    host.Install();
    RecordingBoxes boxes;
    platform::SetMessageBoxHost(&boxes);
    const char* base = std::getenv("QRX_TEST_TMP");
    const fs::path dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) / "motor_macro_files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string text = "mx 10\r\nmy 5";
    {
        std::ofstream mcr(dir / "m.mcr", std::ios::binary);
        mcr << char(text.size()) << '\0' << '\0' << '\0' << text;
        std::ofstream(dir / "m.txt", std::ios::binary) << text;
    }
    CMotmacro dlg;
    dlg.m_strFolder = dir.string();
    WhenModal([&](QWidget* w) {
        const CloseOnFatalFailure guard(w);
        auto* read = w->findChild<QPushButton*>(QString::number(kIdMotmacroRead));
        ASSERT_NE(read, nullptr);
        for (const auto& [type, name] : {std::pair{0, "m.mcr"}, std::pair{1, "m.txt"}}) {
            SCOPED_TRACE(name);
            dlg.SetItemText(kIdMotmacroEditor, "");
            int shown = 0;
            ActInNextFileDialog({type, (dir / name).string(), [](QFileDialog* d) {
                                     auto* box = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                                     ASSERT_EQ(box->count(), 2);
                                     EXPECT_EQ(box->itemText(0).toStdString(), "Macro Files (*.mcr)");
                                     EXPECT_EQ(box->itemText(1).toStdString(), "Text Files (*.txt)");
                                 }},
                                &shown);
            read->click();
            EXPECT_EQ(shown, 1);
            std::string got = dlg.GetItemText(kIdMotmacroEditor);
            std::erase(got, '\r');
            EXPECT_EQ(got, "mx 10\nmy 5");
        }
        w->close();
    });
    dlg.DoModal();
    EXPECT_TRUE(boxes.shown.empty());
    platform::SetMessageBoxHost(platform::GetUiHost());
}

} // namespace
} // namespace qrx
