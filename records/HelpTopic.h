// Opening a page of the plug-in's help file from a dialog's help button.
#pragma once

#include <string>

namespace tessarin {

// Opens the topic ("SortAndFilter.htm") of the application's help file
// through the host. False when there is no application object or host, or
// the host could not show it; a host error is caught here.
bool ShowHelpTopic(const std::string& topic);

}  // namespace tessarin
