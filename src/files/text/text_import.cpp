// The text import's entry points: File > Import Text File and the document's open of a ".txt"
// or ".csv" file. The whole file is read into the record's file buffer, then read line by
// line by the reader of its layout: a first line with "Date:" is the legacy layout, any other
// the program's own listing.
#include <cctype>
#include <string>

#include "document/file_io.h"
#include "files/data_file_rec.h"
#include "files/text/text_import_rules.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"

namespace qrx {

using namespace textimport;

std::function<int(CDataFileRec&, const std::string&)> CDataFileRec::s_importTextFile;
std::function<int(CDataFileRec&)> CDataFileRec::s_importTextFileDialog;

namespace {

std::string NamePart(const std::string& path)
{
    const size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

} // namespace

int CDataFileRec::ImportTextFileDialog()
{
    m_bTextParsed = 0;
    if (s_importTextFileDialog) return s_importTextFileDialog(*this);
    m_hdr[kHdrTechnique] = 0;

    platform::FileDialogRequest request;
    request.title = "Import Text File";
    request.filters = platform::ParseFilterString("Data Files (*.txt) |*.txt||");
    request.initialFolder = m_strFolder;
    request.fileMustExist = true;
    const platform::FileDialogResult result = platform::RunFileDialog(request);
    if (!result.ok || result.Path().empty()) return 0;

    m_strPath = result.Path();
    SetFolderFromPath();
    const std::string name = NamePart(m_strPath);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        m_strPath += ".txt";
    } else {
        std::string ext = name.substr(dot + 1);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != "txt") {
            ShowFileError(7);
            return 0;
        }
    }
    return ImportTextFile(m_strPath);
}

int CDataFileRec::ImportTextFile(const std::string& path, size_t chunkBytes)
{
    m_bTextParsed = 0;
    DefineArrays();
    if (s_importTextFile) return s_importTextFile(*this, path);

    m_strPath = path;
    if (!FileExists(path)) {
        ShowFileError(8);
        return 0;
    }
    if (!m_bArraysOk || !OpenForRead(path, chunkBytes)) {
        platform::MessageBox("Can not open file for read.", "Error");
        return 0;
    }
    // The record names the file it was read from; the path printed inside the listing is
    // only the path it was listed from, in capitals.
    m_strPath = path;
    m_strTitle = NamePart(path);
    ParseTextFile();
    m_file = DataFileBuffer{};
    return m_bTextParsed;
}

void CDataFileRec::ParseTextFile()
{
    m_bTextParsed = 0;
    m_hdr[kHdrPointCount] = 0;
    m_opt[kOptEndOfFile] = 0;
    m_textImport = TextImportState{};
    ReadTextLine();
    if (m_strLine.find("Date:") != std::string::npos) ParseLegacyTextFormat();
    else ParseOwnTextFormat();
}

} // namespace qrx
