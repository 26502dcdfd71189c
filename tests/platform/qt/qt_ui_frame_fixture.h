// A main frame with a menu bar, two toolbars, a status bar and a command target, shared by
// the offscreen and the X server tests of the Qt frame.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

#include "platform/ui/frame.h"

namespace qrx::platform::testing {

struct SampleFrame {
    MainFrame frame;
    CommandTarget doc;
    bool running = false;
    int runs = 0;
    int idles = 0;

    explicit SampleFrame(const std::string& imageStrip = {})
    {
        frame.SetTitle("QRX - data1");
        frame.SetSize(800, 500);
        frame.SetMenuBar(
            {MenuItem::Popup("&File", {MenuItem::Command(57600, "&New", "Ctrl+N", "Create a new document"),
                                       MenuItem::Separator(), MenuItem::Command(57665, "E&xit")}),
             MenuItem::Popup("&Control", {MenuItem::Command(32793, "&Run Experiment", "F5", "Run experiment"),
                                          MenuItem::Command(32795, "&Stop Run")}),
             MenuItem::Popup("&View", {MenuItem::Command(59392, "&Toolbar")})});
        frame.SetAccelerators({{"F5", 32793}});
        Toolbar main;
        main.id = 59392;
        main.title = "Main Toolbar";
        main.imageStrip = imageStrip;
        main.buttons = {{57600, 0, "New", "Create a new document", "", false, {}},
                        ToolbarButton::Separator(),
                        {32793, 1, "Run", "Run experiment", "", false, {}},
                        {32795, 2, "Stop", "Stop running experiment", "", false, {}},
                        {32799, -1, "Macro", "", "Macro", true, {}}};
        frame.AddToolbar(main);
        Toolbar sim;
        sim.id = 412;
        sim.title = "Simulation Toolbar";
        sim.visible = false;
        sim.buttons = {
            {32944, 0, "Rank", "", "", false, {MenuItem::Command(32964, "Mode1"), MenuItem::Command(32965, "Mode2")}}};
        frame.AddToolbar(sim);
        frame.SetStatusPaneCount(2);
        frame.SetPaneText(0, "Ready");
        frame.SetPaneText(1, "CV  COM OK");

        doc.OnCommand(32793, [this] {
            ++runs;
            running = true;
        });
        doc.OnUpdate(32793, [this](CmdUI& ui) { ui.Enable(!running); });
        doc.OnCommand(32795, [this] { running = false; });
        doc.OnUpdate(32795, [this](CmdUI& ui) { ui.Enable(running); });
        doc.OnUpdate(59392, [](CmdUI& ui) {
            ui.SetCheck(1);
            ui.Enable(false);
        });
        doc.OnCommand(57600, [] {});
        frame.Router().SetChain({&doc});
        frame.onIdle = [this] { ++idles; };
    }
};

// Writes a strip of three 16 x 15 button images.
inline bool WriteImageStrip(const std::string& path)
{
    QImage img(48, 15, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(1, 1, 14, 13, QColor(20, 90, 200));
    p.fillRect(17, 1, 14, 13, QColor(20, 160, 40));
    p.fillRect(33, 1, 14, 13, QColor(200, 30, 30));
    p.end();
    return img.save(QString::fromStdString(path), "PNG");
}

} // namespace qrx::platform::testing
