/*
 * Gathers the string table, the four dialog templates and the logo into one descriptor, whose
 * address serves as the program's instance handle.
 */
#include <iterator>

#include "res/dialogs.h"
#include "res/resource_ids.h"
#include "res/string_table.h"

HINSTANCE OstrelModule() {
    static const kvSDialogTemplate* const dialogs[] = {&kStatusDialog, &kTuneDialog, &kConfigurationDialog,
                                                         &kHistoryDialog};
    static const kvSBitmapResource bitmaps[] = {kLogoBitmap};
    // Static, because the caller keeps its address after the return.
    static const kvSResourceModule module{kStringTable, kStringTableSize, dialogs, std::size(dialogs),
                                          bitmaps, std::size(bitmaps)};
    // The cast only fits the handle type; the object is const and must not be written through it.
    return const_cast<kvSResourceModule*>(&module);
}
