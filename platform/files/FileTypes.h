#pragma once
// Platform-internal: file types become the extensions that users expect.
#include "corefoundation/CFBase.h"

#include <string>

namespace tw {

// "mix" for mix files ('orvM'), "mixpresets" for preset bundles ('orvP');
// empty for any other type.
std::string extensionForType(OSType fileType);
// What the file dialogs show for the type, "Mix files" and so on.
std::string descriptionOfType(OSType fileType);

} // namespace tw
