#include "res/resource_ids.h"
#include "res/string_table.h"

// Dialog templates and the logo join the module as they are written.
HINSTANCE OstrelModule() {
    static const kvSResourceModule module{kStringTable, kStringTableSize, nullptr, 0, nullptr, 0};
    return const_cast<kvSResourceModule*>(&module);
}
