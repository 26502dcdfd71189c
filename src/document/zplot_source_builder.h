// What builds and releases the VTK objects of the interactive impedance plot's source. The
// document holds those objects by pointer only, so that it links no VTK: the VTK side installs
// its builder (InstallVtkZplotSource, plot3d/vtk_zplot_source.h), and with none installed no
// source is built.
#pragma once

namespace qrx {

class CLbDoc;

class ZplotSourceBuilder {
public:
    virtual ~ZplotSourceBuilder() = default;
    // CLbDoc::vtk_makeSource_Zplot and CLbDoc::vtk_deleteSource_Zplot (document/lb_doc.h).
    virtual bool Make(CLbDoc& doc) = 0;
    virtual void Release(CLbDoc& doc) = 0;
};
void SetZplotSourceBuilder(ZplotSourceBuilder* builder); // not owned; nullptr removes it
ZplotSourceBuilder* GetZplotSourceBuilder();

} // namespace qrx
