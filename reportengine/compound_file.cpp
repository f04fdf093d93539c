// The compound file made in memory through libgsf's OLE2 writer.
#include "reportengine/compound_file.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

namespace reportengine {

bool CompoundFileBytes(const std::vector<CompoundStream>& streams, std::string* file, std::string* error) {
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* outfile = gsf_outfile_msole_new(sink);
    bool ok = outfile != nullptr;
    for (const CompoundStream& stream : streams) {
        if (!ok) break;
        GsfOutput* child = gsf_outfile_new_child(outfile, stream.name.c_str(), FALSE);
        ok = child && gsf_output_write(child, stream.bytes.size(),
                                       reinterpret_cast<const guint8*>(stream.bytes.data()));
        if (child) {
            ok = gsf_output_close(child) && ok;
            g_object_unref(child);
        }
    }
    if (outfile) {
        ok = gsf_output_close(GSF_OUTPUT(outfile)) && ok;
        g_object_unref(outfile);
    }
    if (ok) {
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        gsf_off_t size = gsf_output_size(sink);
        ok = bytes && size > 0;
        if (ok) file->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    }
    // Closing the OLE2 writer closes its sink as well; a second close is
    // refused with a message on standard error.
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    if (!ok) *error = "cannot make the OLE2 container";
    return ok;
}

}  // namespace reportengine
