#pragma once

// For tests: how many records pxlib, the outside Paradox reader the engine's files must
// satisfy, reads from a table file, every record of it retrieved.

extern "C" {
#include <paradox.h>
}

#include <filesystem>

// The number of records pxlib reads from the file, or -1 when it cannot open it or a record.
inline int PxlibRecords(const std::filesystem::path& file)
{
    PX_boot();
    pxdoc_t* doc = PX_new();
    int records = -1;
    if (PX_open_file(doc, file.c_str()) == 0) {
        records = PX_get_num_records(doc);
        for (int r = 0; r < records; ++r) {
            pxval_t** values = PX_retrieve_record(doc, r);
            if (!values) {
                records = -1;
                break;
            }
            for (int f = 0; f < PX_get_num_fields(doc); ++f) {
                if (values[f]->type == pxfAlpha && !values[f]->isnull)
                    doc->free(doc, values[f]->value.str.val);
                doc->free(doc, values[f]);
            }
            doc->free(doc, values);
        }
        PX_close(doc);
    }
    PX_delete(doc);
    return records;
}
