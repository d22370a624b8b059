// Bitmap 137, the logo at the foot of every page, shown as a text strip.
#include "res/dialogs.h"
#include "res/resource_ids.h"

const kvSBitmapResource kLogoBitmap{IDB_LOGO, L"KORVEX"};
