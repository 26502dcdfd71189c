// The document's instrument commands: opening the port, the direct command path, the search
// for the instrument on the COM ports and the program upload. The work is done by the link
// layer; these methods hand it the document's values and take the results back.
#include "document/lb_doc.h"

#include "document/app_settings.h"
#include "document/command_states.h"
#include "link/download_dialog.h"
#include "link/instr_command.h"
#include "link/instrument_search.h"

namespace qrx {

namespace {

class DocPortReporter final : public PortOpenReporter {
public:
    explicit DocPortReporter(CLbDoc& doc) : doc_(doc) {}
    void ShowError(int code) override { doc_.ShowError(static_cast<uint32_t>(code)); }
    bool AutoSearchAtStartup() const override
    {
        AutoScanOption* option = GetAutoScanOption();
        return option && option->IsAutoScanEnabled();
    }

private:
    CLbDoc& doc_;
};

class DocSearchHost final : public InstrumentSearchHost {
public:
    explicit DocSearchHost(CLbDoc& doc) : doc_(doc) {}
    int Model() const override { return doc_.m_nModel; }
    void SaveConfiguration() override
    {
        g_appSettings.g_nComPort = g_nComPort;
        doc_.SaveConfiguration(0);
    }
    int OpenComPort() override { return doc_.OpenComPort(); }
    void SetLinkResult(int result) override { doc_.m_nLinkResult = result; }
    int ShowErrors() const override { return doc_.m_bShowErrors; }
    void SetShowErrors(int show) override { doc_.m_bShowErrors = show; }

private:
    CLbDoc& doc_;
};

} // namespace

int CLbDoc::OpenComPort()
{
    DocPortReporter reporter(*this);
    return OpenComPortForDocument(reporter);
}

void CLbDoc::SendInstrumentCommand(int code)
{
    DocumentCommandWords words;
    words.muxSwitch = m_nMuxSwitch;
    words.muxChannelWord = m_nMuxChannelWord;
    words.outputCode = m_nOutputCode;
    words.outputPulse = m_nOutputPulse;
    int answer = m_nAnswerWord;
    m_nLinkResult = SendDocumentCommand(m_serial, m_nModel, code, words, answer);
    m_nAnswerWord = answer;
}

void CLbDoc::ScanComPorts(std::vector<int>& ports)
{
    PortSearchScope searching; // the idle port check keeps still meanwhile
    CAutoScanProgress progress;
    qrx::ScanComPorts(m_nModel, ports, &progress);
}

void CLbDoc::DetectInstrument()
{
    PortSearchScope searching; // the idle port check keeps still meanwhile
    DocSearchHost host(*this);
    CAutoScanProgress progress;
    qrx::DetectInstrument(host, &progress);
}

void CLbDoc::AutoDetectInstrument(int force, int showErrors)
{
    PortSearchScope searching; // the idle port check keeps still meanwhile
    DocSearchHost host(*this);
    CAutoScanProgress progress;
    qrx::AutoDetectInstrument(host, force, showErrors, &progress);
}

void CLbDoc::OnUpdateInstrumentProgram()
{
    CDownld dialog;
    dialog.m_strFilePath = g_appSettings.g_strUploadFilePath;
    dialog.m_nModel = m_nModel;
    dialog.DoModal();
    g_appSettings.g_strUploadFilePath = dialog.m_strFilePath;
}

} // namespace qrx
