// A pseudo-terminal pair: the master end for an emulated instrument (or a test), the slave
// end for the program's serial device. The line is raw (no echo, no line editing, no CR/LF
// translation) from the start.
//
// The pair holds a descriptor of the slave end itself, so the master does not read as hung
// up while the program has not opened (or has closed) the port; the emulator keeps its
// place across the program's reopenings. CloseMaster() hangs the line up for the slave.
#pragma once

#include <string>

namespace qrx::platform {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Creates the pair. With `link_path`, a symbolic link there points at the slave (an
    // existing symbolic link is replaced; any other file there is left alone and the call
    // fails). The master descriptor is non-blocking.
    bool Open(const std::string& link_path = {});
    // Closes the master end: the slave side sees a hang-up.
    void CloseMaster();
    // Closes everything and removes the link when it still points at this pair's slave.
    void Close();

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }
    const std::string& LinkPath() const { return linkPath_; }
    // The path to hand to the program: the link when there is one, else the slave.
    const std::string& DevicePath() const { return linkPath_.empty() ? slavePath_ : linkPath_; }
    const std::string& LastError() const { return lastError_; }

private:
    bool Fail(const std::string& what);

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
    std::string lastError_;
};

} // namespace qrx::platform
