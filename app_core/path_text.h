#pragma once

// The path and text conversions the application's code uses, taken over from helper.

#include "helper/text.h"

namespace app {

// The application's code converts paths through UTF-8, as helper does (see helper/text.h).
using helper::to_path;
using helper::to_wstring;

} // namespace app
