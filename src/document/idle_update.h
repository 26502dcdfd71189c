// The idle updater: the update rule of Graphics > Present Data Plot also keeps the status
// line (technique, electrode mode, link state), the document title and the main window's
// title current, and carries out a pending replot. It reaches the windows through
// DocFrameLink, which the application shell implements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qrx {

namespace platform {
class MainFrame;
}

// What the idle updater needs of the frames.
class DocFrameLink {
public:
    virtual ~DocFrameLink() = default;
    // Sets the text of a status-bar pane; false when there is no status bar (yet).
    virtual bool SetStatusPaneText(int pane, const std::string& text) = 0;
    virtual void SetMainTitle(const std::string& title) = 0;
    // The framework's document title (captions of the document's child frames).
    virtual void SetDocumentTitle(const std::string& title) = 0;
    // Shows a minimised main window again (a run starts).
    virtual void RestoreMainWindow() {}
    // Before a question about the document's unsaved data: the main window is shown
    // (restored when minimised) with the document's window in front, so the user sees what
    // the question is about.
    virtual void ShowForQuestion() { RestoreMainWindow(); }
};

// A DocFrameLink over the platform's main frame: pane texts and the main title go to the
// frame; the document title goes to `onDocumentTitle` when set.
class MainFrameDocLink final : public DocFrameLink {
public:
    explicit MainFrameDocLink(platform::MainFrame& frame) : frame_(frame) {}
    bool SetStatusPaneText(int pane, const std::string& text) override;
    void SetMainTitle(const std::string& title) override;
    void SetDocumentTitle(const std::string& title) override;
    void RestoreMainWindow() override;
    void ShowForQuestion() override;

    std::function<void(const std::string&)> onDocumentTitle;
    // Brings the document's window in front (after the main window is restored).
    std::function<void()> onShowForQuestion;

private:
    platform::MainFrame& frame_;
};

// Status-line texts appended to the technique abbreviation.
inline constexpr const char* kFourElectrodeText = "       4-Electrode";
inline constexpr const char* kThreeElectrodeText = "       3-Electrode";
inline constexpr const char* kComOkText = "        COM OK";
inline constexpr const char* kNoComText = "        No COM";
inline constexpr int kTechniqueStatusPane = 1;

// The main window's title of a model: its designation ("QRX", the model number and the
// generation letter), a blank and the kind of instrument its series is ("Electrochemical
// Workstation" for a series without one); "" for a model not in the model table.
std::string ModelTitleText(int32_t model);
// Applies the generation letter rule to the character before the first blank: 0 removes
// it, 1..7 make it "A".."G", any other value leaves it. A text without a blank after its
// first character is returned as it is.
std::string ApplyModelLetter(std::string title, int32_t modelExt);
// The main window's title of a model as the idle pass sets it: ModelTitleText with the
// generation letter of g_nInstrumentModelExt.
std::string MainTitleText(int32_t model);

} // namespace qrx
