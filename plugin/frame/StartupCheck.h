// The check every batch command begins with, before its dialog.
#pragma once

namespace tessarin {

// False while the host shows a modal window, and after the alert "Can't
// execute in the Acrobat version prior 5.0." (the command then failed) on an
// older host. Shows the Protected Mode notice when the application's
// registry area cannot be written, and lets the command run all the same.
bool StartupCheck();

}  // namespace tessarin
